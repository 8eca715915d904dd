// Text files that fill from the system in blocks larger than the 128-byte buffer give the
// same lines, Ctrl-Z and end-of-file answers as 128-byte reads, for any block size.
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/services/platform_services.h"
#include "unit/test_binding.h"

namespace {

// Hands a scratch area and a read block size of the test's choice and notes the size
// of every read asked for, by file.
class BlockBinding : public TestBinding {
public:
    BlockBinding(uint32_t areaSize, uint32_t blockSize) : area_(areaSize) {
        facts_.ScratchArea = area_.data();
        facts_.ScratchSize = areaSize;
        facts_.ReadBlockSize = blockSize;
    }

    int32_t ReadBytes(FileHandle handle, void* buffer, uint32_t count, uint32_t& got) override {
        asked[handle].push_back(count);
        int32_t result = TestBinding::ReadBytes(handle, buffer, count, got);
        filled[handle] += got > 0;
        return result;
    }

    std::map<FileHandle, std::vector<uint32_t>> asked;
    std::map<FileHandle, int> filled;  // reads that brought bytes

private:
    std::vector<uint8_t> area_;
};

// What a reader sees: each line and whether the file was at its end after it.
std::vector<std::string> ReadAll(PlatformServices& platform, const std::string& name) {
    TextFile file;
    platform.BindFile(file, T(name));
    platform.OpenForReading(file);
    std::vector<std::string> seen;
    while (!platform.AtEndOfFile(file)) {
        seen.push_back(S(platform.ReadLine(file)));
        seen.push_back(platform.AtEndOfFile(file) ? "<end>" : "<more>");
    }
    seen.push_back(S(platform.ReadLine(file)));  // past the end: empty, Ctrl-Z left in place
    platform.CloseFile(file);
    EXPECT_EQ(0, platform.TakeIoStatus());
    return seen;
}

// Lines of every length around the buffer sizes, the three line ends, a line end split
// by a block boundary wherever the blocks fall, and now and then a Ctrl-Z.
std::string RandomText(std::mt19937& rng) {
    static const char* const kEnds[] = {"\r\n", "\n", "\r", "\r\n"};
    std::string text;
    int lines = static_cast<int>(rng() % 40);
    for (int i = 0; i < lines; ++i) {
        uint32_t length = rng() % 8 == 0 ? 250 + rng() % 100 : rng() % 140;
        for (uint32_t j = 0; j < length; ++j) text += static_cast<char>('a' + rng() % 26);
        text += kEnds[rng() % 4];
    }
    if (rng() % 4 == 0 && !text.empty()) text.insert(rng() % text.size(), 1, '\x1A');
    return text;
}

class ReadBlockTest : public InTempFolder {};

TEST_F(ReadBlockTest, SameAnswersWhateverTheBlockSize) {
    std::vector<std::string> texts = {
        "",
        "one",
        std::string(127, 'x') + "\r\ny",
        std::string(128, 'x') + "\r\ny",
        std::string(300, 'a') + "\r\nnext\r\n",
        "one\r\ntwo\x1Athree\r\n",
        "a\r\n\x1A",
    };
    std::mt19937 rng(9);
    for (int i = 0; i < 60; ++i) texts.push_back(RandomText(rng));
    for (size_t i = 0; i < texts.size(); ++i) {
        WriteFile("in.txt", texts[i]);
        BlockBinding lineBufferOnly(0, 65536);
        PlatformServices plain(lineBufferOnly);
        std::vector<std::string> expected = ReadAll(plain, "in.txt");
        for (uint32_t block : {129u, 130u, 200u, 255u, 256u, 257u, 1000u, 65536u}) {
            SCOPED_TRACE("text " + std::to_string(i) + ", block " + std::to_string(block));
            BlockBinding binding(4 * block, block);
            PlatformServices platform(binding);
            EXPECT_EQ(expected, ReadAll(platform, "in.txt"));
        }
    }
}

TEST_F(ReadBlockTest, LargeFileTakesFewReads) {
    std::string text;
    for (int i = 0; i < 10000; ++i) text += "SKIP F" + std::to_string(100000 + i) + ".DAT\r\n";
    WriteFile("big.txt", text);
    BlockBinding binding(4 << 20, 65536);
    PlatformServices platform(binding);
    EXPECT_EQ(20001u, ReadAll(platform, "big.txt").size());
    ASSERT_EQ(1u, binding.asked.size());
    EXPECT_EQ(static_cast<int>(text.size() / 65536 + 1), binding.filled.begin()->second);
    for (uint32_t count : binding.asked.begin()->second) EXPECT_EQ(65536u, count);
}

TEST_F(ReadBlockTest, BlocksTakeAtMostHalfTheAreaAndAreWorthIt) {
    const struct {
        uint32_t area, block, read, scratch;
    } cases[] = {
        {4 << 20, 65536, 65536, (4 << 20) - 3 * 65536},
        {1200, 65536, 200, 600},  // three blocks of a sixth each
        {700, 65536, 128, 700},   // a block of 116 would not beat the line buffer
        {4096, 128, 128, 4096},
        {0, 65536, 128, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.area);
        WriteFile("in.txt", std::string(3000, 'x'));
        BlockBinding binding(c.area, c.block);
        PlatformServices platform(binding);
        uint32_t scratch = 0;
        platform.ScratchArea(scratch);
        EXPECT_EQ(c.scratch, scratch);
        ReadAll(platform, "in.txt");
        EXPECT_EQ(c.read, binding.asked.begin()->second.front());
    }
}

// Two files hold the two blocks; a third reads through its line buffer, and a block
// comes back when its file is closed.
TEST_F(ReadBlockTest, FilesBeyondTheBlocksReadThroughTheLineBuffer) {
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) WriteFile(name, std::string(name) + "\r\n" + std::string(500, 'z'));
    BlockBinding binding(4 << 20, 65536);
    PlatformServices platform(binding);
    TextFile files[3];
    const char* names[] = {"a.txt", "b.txt", "c.txt"};
    for (int i = 0; i < 3; ++i) {
        platform.BindFile(files[i], names[i]);
        platform.OpenForReading(files[i]);
    }
    for (int i = 2; i >= 0; --i) EXPECT_EQ(names[i], S(platform.ReadLine(files[i])));
    EXPECT_EQ(65536u, binding.asked[files[0].handle].front());
    EXPECT_EQ(65536u, binding.asked[files[1].handle].front());
    EXPECT_EQ(128u, binding.asked[files[2].handle].front());
    platform.CloseFile(files[0]);
    platform.OpenForReading(files[2]);
    platform.ReadLine(files[2]);
    EXPECT_EQ(65536u, binding.asked[files[2].handle].back());
    EXPECT_EQ(0, platform.TakeIoStatus());
}

// Writes keep the 128-byte buffer, also in a file variable that was read before, but for
// the one file written in a block.
TEST_F(ReadBlockTest, WritesStayIn128ByteBuffer) {
    class WriteCounting : public BlockBinding {
    public:
        WriteCounting() : BlockBinding(4 << 20, 65536) {}
        int32_t WriteBytes(FileHandle handle, const void* buffer, uint32_t count, uint32_t& written) override {
            writes.push_back(count);
            return BlockBinding::WriteBytes(handle, buffer, count, written);
        }
        std::vector<uint32_t> writes;
    } binding;
    PlatformServices platform(binding);
    WriteFile("out.txt", "old\r\n");
    TextFile file;
    platform.BindFile(file, "out.txt");
    platform.OpenForReading(file);
    EXPECT_EQ("old", S(platform.ReadLine(file)));
    platform.CreateForWriting(file);
    for (int i = 0; i < 30; ++i) platform.WriteLine(file, "0123456789");
    platform.CloseFile(file);
    EXPECT_EQ(0, platform.TakeIoStatus());
    EXPECT_EQ((std::vector<uint32_t>{128, 128, 104}), binding.writes);

    // The work file's block: one write at the close, whatever it was read with before.
    binding.writes.clear();
    platform.CreateForWriting(file);
    platform.WriteInBlock(file);
    for (int i = 0; i < 30; ++i) platform.WriteLine(file, "0123456789");
    TextFile second;
    platform.BindFile(second, "second.txt");
    platform.CreateForWriting(second);
    platform.WriteInBlock(second);  // the one block is taken
    for (int i = 0; i < 30; ++i) platform.WriteLine(second, "0123456789");
    platform.CloseFile(second);
    platform.CloseFile(file);
    EXPECT_EQ(0, platform.TakeIoStatus());
    EXPECT_EQ((std::vector<uint32_t>{128, 128, 104, 360}), binding.writes);
    EXPECT_EQ(std::string(30, 'x').size() * 12, ReadFile("out.txt").size());
}

}  // namespace
