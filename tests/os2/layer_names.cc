#include "tests/os2/layer_names.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

char FoldByte(char byte) {
    unsigned char code = static_cast<unsigned char>(byte);
    if (code >= 'a' && code <= 'z') return static_cast<char>(code - 0x20);
    if (code >= 0xA0 && code <= 0xAF) return static_cast<char>(code - 0x20);  // а-п
    if (code >= 0xE0 && code <= 0xEF) return static_cast<char>(code - 0x50);  // р-я
    if (code == 0xF1) return static_cast<char>(0xF0);                         // ё
    return byte;
}

bool IsSeparator(char byte) { return byte == '\\' || byte == '/'; }

std::vector<std::string> PartsOf(const std::string& name) {
    std::vector<std::string> parts;
    std::string part;
    for (char byte : name) {
        if (!IsSeparator(byte)) {
            part += byte;
            continue;
        }
        if (!part.empty()) parts.push_back(part);
        part.clear();
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

bool Exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

bool IsDirectory(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string Joined(const std::string& directory, const std::string& part) {
    if (directory.empty()) return part;
    if (directory == "/") return "/" + part;
    return directory + "/" + part;
}

// The entry of `directory` that is `part` in another letter case; empty when none is.
std::string EntryIgnoringCase(const std::string& directory, const std::string& part) {
    DIR* listing = opendir(directory.empty() ? "." : directory.c_str());
    if (listing == nullptr) return std::string();
    std::string found;
    while (struct dirent* entry = readdir(listing)) {
        if (SameNameIgnoringCase(entry->d_name, part)) {
            found = entry->d_name;
            break;
        }
    }
    closedir(listing);
    return found;
}

// The part as this machine spells it in `directory`: as written when that exists,
// else the entry that differs only in case; empty when there is none.
std::string SpelledHere(const std::string& directory, const std::string& part) {
    if (part == "." || part == ".." || Exists(Joined(directory, part))) return part;
    return EntryIgnoringCase(directory, part);
}

bool Matches(const char* pattern, const char* name) {
    for (; *pattern != 0; ++pattern, ++name) {
        if (*pattern == '*') {
            for (const char* rest = name;; ++rest) {
                if (Matches(pattern + 1, rest)) return true;
                if (*rest == 0) return false;
            }
        }
        if (*name == 0) return false;
        if (*pattern != '?' && FoldByte(*pattern) != FoldByte(*name)) return false;
    }
    return *name == 0;
}

}  // namespace

std::string FoldName(const std::string& name) {
    std::string folded = name;
    for (char& byte : folded) byte = FoldByte(byte);
    return folded;
}

bool SameNameIgnoringCase(const std::string& a, const std::string& b) { return FoldName(a) == FoldName(b); }

bool NameMatches(const std::string& pattern, const std::string& name) {
    if (Matches(pattern.c_str(), name.c_str())) return true;
    bool endsInDotStar = pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0;
    if (!endsInDotStar || name.find('.') != std::string::npos) return false;
    return Matches(pattern.substr(0, pattern.size() - 2).c_str(), name.c_str());
}

APIRET FindHostName(const char* os2Name, HostName& found) {
    std::string name = os2Name == nullptr ? std::string() : std::string(os2Name);
    if (name.empty()) return ERROR_FILE_NOT_FOUND;
    if (name.size() >= CCHMAXPATH) return ERROR_FILENAME_EXCED_RANGE;
    std::vector<std::string> parts = PartsOf(name);
    std::string path = IsSeparator(name[0]) ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].size() >= CCHMAXPATHCOMP) return ERROR_FILENAME_EXCED_RANGE;
        bool last = i + 1 == parts.size();
        std::string spelled = SpelledHere(path, parts[i]);
        if (!last && (spelled.empty() || !IsDirectory(Joined(path, spelled)))) return ERROR_PATH_NOT_FOUND;
        if (last) found.exists = !spelled.empty();
        path = Joined(path, spelled.empty() ? parts[i] : spelled);
    }
    found.path = path.empty() ? "." : path;
    if (parts.empty()) found.exists = true;  // the root itself
    return NO_ERROR;
}

void SplitLastPart(const std::string& os2Name, std::string& directory, std::string& lastPart) {
    size_t separator = os2Name.find_last_of("\\/");
    if (separator == std::string::npos) {
        directory.clear();
        lastPart = os2Name;
        return;
    }
    directory = os2Name.substr(0, separator + 1);
    lastPart = os2Name.substr(separator + 1);
}

std::string FullName(const char* os2Name) {
    std::string name = os2Name;
    std::vector<std::string> parts;
    if (name.empty() || !IsSeparator(name[0])) {
        char here[4096];
        if (getcwd(here, sizeof here) != nullptr) parts = PartsOf(here);
    }
    for (const std::string& part : PartsOf(name)) {
        if (part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string full;
    for (const std::string& part : parts) full += "\\" + part;
    return full.empty() ? "\\" : full;
}
