#include "platform/common/wildcard.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct WildcardCase {
    const char* pattern;
    const char* name;
    bool matches;
};

void PrintTo(const WildcardCase& c, std::ostream* out) { *out << "[" << c.pattern << "] on [" << c.name << "]"; }

class WildcardTest : public ::testing::TestWithParam<WildcardCase> {};

TEST_P(WildcardTest, MatchesAsDosDoes) {
    const WildcardCase& c = GetParam();
    EXPECT_EQ(c.matches, WildcardMatches(c.pattern, c.name)) << c.pattern << " against " << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, WildcardTest,
    ::testing::Values(
        // "*.*" takes every name, with or without a dot.
        WildcardCase{"*.*", "README", true}, WildcardCase{"*.*", ".profile", true},
        WildcardCase{"*.*", "a.tar.gz", true},
        // Exact names, compared byte for byte.
        WildcardCase{"news.zip", "news.zip", true}, WildcardCase{"news.zip", "NEWS.ZIP", false},
        WildcardCase{"news.zip", "news.zip.old", false}, WildcardCase{"news", "news.zip", false},
        // '*' takes the rest of its own part only.
        WildcardCase{"*.zip", "news.zip", true}, WildcardCase{"*.zip", "news.zi", false},
        WildcardCase{"*", "README", true}, WildcardCase{"*", "news.zip", false},
        WildcardCase{"n*.*", "news.zip", true}, WildcardCase{"n*s.zip", "nap.zip", true},
        WildcardCase{"news.*", "news", true}, WildcardCase{"*.", "README", true},
        // The last dot splits the name.
        WildcardCase{"*.gz", "a.tar.gz", true}, WildcardCase{"a.tar.*", "a.tar.gz", true},
        // '?' is one byte, or nothing at the end of its part.
        WildcardCase{"a?.txt", "ab.txt", true}, WildcardCase{"a?.txt", "a.txt", true},
        WildcardCase{"a?.txt", "abc.txt", false}, WildcardCase{"?a.txt", "a.txt", false},
        WildcardCase{"a??b.txt", "ab.txt", false}, WildcardCase{"file.tx?", "file.tx", true},
        WildcardCase{"file.?", "file", true}));

}  // namespace
