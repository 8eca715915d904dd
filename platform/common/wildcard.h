// Matching a directory entry's name against the last part of a search pattern, as DOS
// does: "*.*" takes every name; otherwise the part before the last dot and the part
// after it are matched on their own.
#pragma once

// `pattern` and `name` are zero-terminated; bytes are compared exactly as written.
bool WildcardMatches(const char* pattern, const char* name);
