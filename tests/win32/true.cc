// A hatch program that does nothing, for timing the Windows build under Wine: what a
// run costs beyond starting its hatch programs.
int main() { return 0; }
