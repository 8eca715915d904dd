#include "tests/os2/layer_command_line.h"

namespace {

bool IsSeparator(char byte) { return byte >= 0x01 && byte <= 0x20; }

std::string Quoted(const std::string& argument) {
    if (!argument.empty() && argument.find_first_of(" \t") == std::string::npos) return argument;
    return "\"" + argument + "\"";
}

}  // namespace

std::string Os2CommandLine(const std::vector<std::string>& arguments) {
    std::string line = arguments.empty() ? std::string() : arguments[0];
    line += '\0';
    for (size_t i = 1; i < arguments.size(); ++i) {
        if (i > 1) line += ' ';
        line += Quoted(arguments[i]);
    }
    line += '\0';
    line += '\0';
    return line;
}

std::vector<std::string> ParameterWords(const char* parameters) {
    std::vector<std::string> words;
    const char* at = parameters == nullptr ? "" : parameters;
    for (;;) {
        while (IsSeparator(*at)) ++at;
        if (at[0] == '"' && at[1] == '"') {
            at += 2;
            continue;
        }
        if (*at == 0) return words;
        std::string word;
        while (*at != 0 && !IsSeparator(*at)) {
            if (*at != '"') {
                word += *at++;
                continue;
            }
            for (++at; *at != 0 && *at != '"'; ++at) word += *at;
            if (*at == '"') ++at;
        }
        words.push_back(word);
    }
}
