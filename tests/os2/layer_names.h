// How the layer finds what an OS/2 name means on this machine. OS/2 file systems keep a
// name's letter case but ignore it when they look a name up, and take "\" or "/"
// between a path's parts; this machine's file system does neither, so the layer looks
// each part up itself.
#pragma once

#include <string>

#include "platform/os2/doscalls.h"

// A name's letters in upper case, as OS/2 compares names in code page 866: the Latin
// and the Russian letters.
std::string FoldName(const std::string& name);
bool SameNameIgnoringCase(const std::string& a, const std::string& b);

// Whether `name` matches the search pattern `pattern` (one part, with * and ?), without
// regard to case. A pattern that ends in ".*" also matches a name without a dot, so that
// "*.*" matches every name.
bool NameMatches(const std::string& pattern, const std::string& name);

struct HostName {
    std::string path;     // where the name leads here; its last part as written when missing
    bool exists = false;  // the last part was found (a link that leads nowhere counts)
};

// Looks an OS/2 name up part by part without regard to case. NO_ERROR, or
// ERROR_PATH_NOT_FOUND when a directory on the way is missing (or is not one),
// ERROR_FILE_NOT_FOUND for an empty name, ERROR_FILENAME_EXCED_RANGE for one too long.
APIRET FindHostName(const char* os2Name, HostName& found);

// Splits a name into its directory (with the separator, or empty) and its last part.
void SplitLastPart(const std::string& os2Name, std::string& directory, std::string& lastPart);

// The fully qualified OS/2 form of a name: from the root, parts joined by "\", with "."
// and ".." worked out; the letter case as written. The layer's one drive is this
// machine's root, so the name has no drive letter.
std::string FullName(const char* os2Name);
