#include "platform/common/command_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/common/interpreter_command.h"
#include "unit/test_binding.h"

namespace {

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    const char* at = line.c_str();
    Text word;
    while (NextCommandWord(at, word)) words.push_back(S(word));
    return words;
}

// A word too long for a text comes back cut, and its length says so.
TEST(CommandWords, LongWordComesBackCutWithItsWholeLength) {
    std::string fits(255, 'a');
    std::string tooLong(256, 'b');
    EXPECT_EQ((std::vector<std::string>{fits, std::string(255, 'b'), "c"}), Words(fits + " " + tooLong + " c"));
    std::string quoted = "\"" + tooLong + "\" " + fits;
    const char* at = quoted.c_str();
    Text word;
    uint32_t length = 0;
    ASSERT_TRUE(NextCommandWord(at, word, length));
    EXPECT_EQ(256u, length);
    ASSERT_TRUE(NextCommandWord(at, word, length));
    EXPECT_EQ(255u, length);
}

TEST(InterpreterCommand, BatchFileRunsThroughSlashC) {
    EXPECT_TRUE(HasExtension("C:\\HATCH.BAT", ".BAT"));
    EXPECT_TRUE(HasExtension("hatch.bat", ".BAT"));
    EXPECT_FALSE(HasExtension("HATCH.BATX", ".BAT"));
    EXPECT_FALSE(HasExtension("AT", ".BAT"));

    Text tail;
    ASSERT_TRUE(InterpreterTail("C:\\HATCH.BAT", "P Q", tail));
    EXPECT_EQ("/C C:\\HATCH.BAT P Q", S(tail));
    EXPECT_TRUE(InterpreterTail("B.BAT", std::string(245, 't').c_str(), tail));   // 3 + 5 + 1 + 245 = 254
    EXPECT_TRUE(InterpreterTail("B.BAT", std::string(246, 't').c_str(), tail));   // 255
    EXPECT_FALSE(InterpreterTail("B.BAT", std::string(247, 't').c_str(), tail));  // 256
}

}  // namespace
