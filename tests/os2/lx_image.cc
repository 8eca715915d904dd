#include "tests/os2/lx_image.h"

#include <errno.h>
#include <string.h>
#include <sys/mman.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace {

constexpr uint32_t kPageSize = 4096;

// Object flags, page kinds, fixup source types and target flags of the LX format.
constexpr uint32_t kReadable = 0x0001, kWritable = 0x0002, kExecutable = 0x0004;
constexpr uint32_t kModuleTypeMask = 0x38000, kNotLoadable = 0x2000;
constexpr uint16_t kLegalPage = 0, kInvalidPage = 2, kZeroFilledPage = 3;
constexpr uint8_t kOffset32 = 0x07, kSelfRelative32 = 0x08, kSourceMask = 0x0F, kAlias = 0x10, kSourceList = 0x20;
constexpr uint8_t kInternal = 0, kImportOrdinal = 1, kImportName = 2, kKindMask = 0x03;
constexpr uint8_t kAdditive = 0x04, kReserved = 0x08, kTargetOffset32 = 0x10, kAdditive32 = 0x20, kNumber16 = 0x40,
                  kOrdinal8 = 0x80;

struct Object {
    uint32_t size = 0, base = 0, flags = 0, firstPage = 0, pageCount = 0;
    uint8_t* memory = nullptr;
    uint32_t Address() const { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(memory)); }
};

class Loader {
public:
    Loader(const std::string& data, const std::string& module, const ImportResolver& resolve, bool moveObjects)
        : data_(data), module_(module), resolve_(resolve), move_(moveObjects) {}

    bool Load(LxProgram& program, std::string& refusal) {
        bool loaded = ReadHeader() && ReadObjects() && ReadImports() && MapObjects() && ReadPages() &&
                      ApplyFixups() && Protect();
        if (!loaded) {
            refusal = refusal_;
            return false;
        }
        const Object& code = objects_[Field(0x18) - 1];
        const Object& stack = objects_[Field(0x20) - 1];
        program.entry = code.Address() + Field(0x1C);
        program.stackTop = stack.Address() + Field(0x24);
        return true;
    }

private:
    bool Fail(const std::string& why) {
        if (refusal_.empty()) refusal_ = why;
        return false;
    }

    // A little-endian number of `size` bytes at `at` of the file; false past its end.
    bool Read(uint64_t at, int size, uint32_t& value) const {
        if (at + size > data_.size()) return false;
        value = 0;
        for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(data_[at + i]);
        return true;
    }

    uint32_t Field(uint32_t offset) const {
        uint32_t value = 0;
        Read(header_ + offset, 4, value);
        return value;
    }

    uint32_t Table(uint32_t offset) const { return header_ + Field(offset); }

    bool ReadHeader() {
        uint32_t at = 0;
        if (data_.compare(0, 2, "MZ") != 0 || !Read(0x3C, 4, at) || data_.compare(at, 2, "LX") != 0 ||
            at + 0xC4 > data_.size()) {
            return Fail("no LX signature");
        }
        header_ = at;
        uint32_t cpu = 0, os = 0;
        Read(at + 0x08, 2, cpu);
        Read(at + 0x0A, 2, os);
        if (data_[at + 2] != 0 || data_[at + 3] != 0 || Field(0x04) != 0) return Fail("not a little-endian LX of level 0");
        if (cpu < 2 || cpu > 4) return Fail("made for another processor than the 80386 (CPU type " + std::to_string(cpu) + ")");
        if (os != 1) return Fail("made for another system than OS/2 (OS type " + std::to_string(os) + ")");
        if ((Field(0x10) & kModuleTypeMask) != 0) return Fail("a library or driver, not a program");
        if ((Field(0x10) & kNotLoadable) != 0) return Fail("marked not loadable");
        if (Field(0x28) != kPageSize) return Fail("pages of " + std::to_string(Field(0x28)) + " bytes, not 4096");
        return true;
    }

    bool ReadObjects() {
        uint32_t count = Field(0x44);
        if (count == 0 || count > 255) return Fail("no objects, or too many");
        for (uint32_t i = 0; i < count; ++i) {
            Object object;
            uint64_t at = Table(0x40) + 24 * i;
            if (!Read(at, 4, object.size) || !Read(at + 4, 4, object.base) || !Read(at + 8, 4, object.flags) ||
                !Read(at + 12, 4, object.firstPage) || !Read(at + 16, 4, object.pageCount)) {
                return Fail("an object table past the end of the file");
            }
            uint64_t pagesSpan = static_cast<uint64_t>(object.pageCount) * kPageSize;
            if (object.pageCount != 0 && (object.firstPage == 0 || object.firstPage + object.pageCount - 1 > Field(0x14))) {
                return Fail("object " + std::to_string(i + 1) + ": pages that the page table does not hold");
            }
            if (pagesSpan > (static_cast<uint64_t>(object.size) + kPageSize - 1) / kPageSize * kPageSize) {
                return Fail("object " + std::to_string(i + 1) + ": more pages than its size");
            }
            objects_.push_back(object);
        }
        uint32_t eipObject = Field(0x18), espObject = Field(0x20);
        if (eipObject == 0 || eipObject > count || !(objects_[eipObject - 1].flags & kExecutable)) {
            return Fail("its entry lies in no code object");
        }
        if (espObject == 0 || espObject > count || !(objects_[espObject - 1].flags & kWritable)) {
            return Fail("its stack lies in no writable object");
        }
        return true;
    }

    // The one module this loader has: an import from any other refuses the program, as
    // a missing module refuses it on OS/2.
    bool ReadImports() {
        uint64_t at = Table(0x70);
        for (uint32_t i = 0; i < Field(0x74); ++i) {
            uint32_t length = 0;
            if (!Read(at, 1, length) || at + 1 + length > data_.size()) return Fail("an import table past the end of the file");
            modules_.push_back(data_.substr(at + 1, length));
            at += 1 + length;
            if (modules_.back() != module_) {
                return Fail("imports from module " + modules_.back() + ", which is no module here (only " + module_ + " is)");
            }
        }
        return true;
    }

    bool MapObjects() {
        for (size_t i = 0; i < objects_.size(); ++i) {
            Object& object = objects_[i];
            size_t length = (static_cast<size_t>(object.size) + kPageSize - 1) / kPageSize * kPageSize;
            if (length == 0) length = kPageSize;
            void* wanted = move_ ? nullptr : reinterpret_cast<void*>(static_cast<uintptr_t>(object.base));
            int flags = MAP_PRIVATE | MAP_ANONYMOUS | (move_ ? 0 : MAP_FIXED_NOREPLACE);
            void* at = mmap(wanted, length, PROT_READ | PROT_WRITE, flags, -1, 0);
            if (at == MAP_FAILED && !move_) at = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (at == MAP_FAILED) return Fail("object " + std::to_string(i + 1) + ": no room for it (" + strerror(errno) + ")");
            object.memory = static_cast<uint8_t*>(at);
        }
        // OS/2 ends a stack with a page that traps; an overflow here must not run into
        // the data below it either.
        const Object& stack = objects_[Field(0x20) - 1];
        mmap(stack.memory - kPageSize, kPageSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        return true;
    }

    bool ReadPages() {
        uint64_t table = Table(0x48);
        uint64_t pages = Field(0x80);
        uint32_t shift = Field(0x2C);
        for (size_t i = 0; i < objects_.size(); ++i) {
            for (uint32_t n = 0; n < objects_[i].pageCount; ++n) {
                uint32_t offset = 0, size = 0, kind = 0;
                uint64_t at = table + 8 * static_cast<uint64_t>(objects_[i].firstPage - 1 + n);
                if (!Read(at, 4, offset) || !Read(at + 4, 2, size) || !Read(at + 6, 2, kind)) {
                    return Fail("a page table past the end of the file");
                }
                if (kind == kZeroFilledPage || kind == kInvalidPage) continue;
                if (kind != kLegalPage) {
                    return Fail("page " + std::to_string(objects_[i].firstPage + n) + " is of kind " +
                                std::to_string(kind) + " (iterated or compressed), which this loader does not read");
                }
                uint64_t start = pages + (static_cast<uint64_t>(offset) << shift);
                if (size > kPageSize || start + size > data_.size()) return Fail("a page past the end of the file");
                memcpy(objects_[i].memory + n * kPageSize, data_.data() + start, size);
            }
        }
        return true;
    }

    bool ApplyFixups() {
        uint64_t pageTable = Table(0x68);
        uint64_t records = Table(0x6C);
        for (size_t i = 0; i < objects_.size(); ++i) {
            for (uint32_t n = 0; n < objects_[i].pageCount; ++n) {
                uint32_t page = objects_[i].firstPage + n;
                uint32_t begin = 0, end = 0;
                if (!Read(pageTable + 4 * static_cast<uint64_t>(page - 1), 4, begin) ||
                    !Read(pageTable + 4 * static_cast<uint64_t>(page), 4, end) || begin > end) {
                    return Fail("a fixup page table past the end of the file");
                }
                uint8_t* pageStart = objects_[i].memory + n * kPageSize;
                for (uint64_t at = records + begin; at < records + end;) {
                    if (!ApplyRecord(page, pageStart, at)) return false;
                }
            }
        }
        return true;
    }

    // One fixup record at `at`, which it moves past the record.
    bool ApplyRecord(uint32_t page, uint8_t* pageStart, uint64_t& at) {
        std::string where = "page " + std::to_string(page) + ": ";
        uint32_t source = 0, flags = 0, first = 0;
        if (!Read(at, 1, source) || !Read(at + 1, 1, flags)) return Fail(where + "a fixup past the end of the file");
        uint32_t type = source & kSourceMask;
        if ((type != kOffset32 && type != kSelfRelative32) || (source & kAlias)) {
            return Fail(where + "a fixup of source type " + std::to_string(source) + ", which this loader does not apply");
        }
        bool list = (source & kSourceList) != 0;
        if (!Read(at + 2, list ? 1 : 2, first)) return Fail(where + "a fixup past the end of the file");
        at += list ? 3 : 4;
        if (flags & kReserved) return Fail(where + "a fixup with a reserved flag set");
        uint32_t target = 0;
        if (!Target(where, flags, at, target)) return false;
        std::vector<int32_t> offsets;
        if (!list) offsets.push_back(static_cast<int16_t>(first));
        for (uint32_t k = 0; list && k < first; ++k, at += 2) {
            uint32_t offset = 0;
            if (!Read(at, 2, offset)) return Fail(where + "a fixup past the end of the file");
            offsets.push_back(static_cast<int16_t>(offset));
        }
        for (int32_t offset : offsets) {
            if (offset <= -4 || offset >= static_cast<int32_t>(kPageSize)) return Fail(where + "a fixup outside its page");
            Patch(pageStart, offset, type, target);
        }
        return true;
    }

    // The address a fixup's target names.
    bool Target(const std::string& where, uint32_t flags, uint64_t& at, uint32_t& target) {
        uint32_t kind = flags & kKindMask;
        uint32_t number = 0;
        int numberSize = flags & kNumber16 ? 2 : 1;
        if (!Read(at, numberSize, number)) return Fail(where + "a fixup past the end of the file");
        at += numberSize;
        if (kind == kInternal) {
            int size = flags & kTargetOffset32 ? 4 : 2;
            uint32_t offset = 0;
            if (number == 0 || number > objects_.size()) return Fail(where + "a fixup to no object of the program");
            if (!Read(at, size, offset)) return Fail(where + "a fixup past the end of the file");
            at += size;
            target = objects_[number - 1].Address() + offset;
            return true;
        }
        if (kind == kImportName) return Fail(where + "an import by name, which DOSCALLS does not give");
        if (kind != kImportOrdinal) return Fail(where + "a fixup through the entry table, which this loader does not apply");
        int size = flags & kOrdinal8 ? 1 : flags & kTargetOffset32 ? 4 : 2;
        uint32_t ordinal = 0;
        if (number == 0 || number > modules_.size()) return Fail(where + "an import from no module of its table");
        if (!Read(at, size, ordinal)) return Fail(where + "a fixup past the end of the file");
        at += size;
        const void* function = resolve_(ordinal);
        if (function == nullptr) {
            return Fail("imports ordinal " + std::to_string(ordinal) + " of " + module_ + ", which the layer does not have");
        }
        target = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(function));
        if (flags & kAdditive) {
            int additiveSize = flags & kAdditive32 ? 4 : 2;
            uint32_t additive = 0;
            if (!Read(at, additiveSize, additive)) return Fail(where + "a fixup past the end of the file");
            at += additiveSize;
            target += additiveSize == 2 ? static_cast<uint32_t>(static_cast<int16_t>(additive)) : additive;
        }
        return true;
    }

    // Writes the value's bytes that lie within this page: a fixup that crosses into the
    // next page has a record there too, which writes the rest.
    static void Patch(uint8_t* pageStart, int32_t offset, uint32_t type, uint32_t target) {
        uint32_t source = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pageStart)) + offset;
        uint32_t value = type == kSelfRelative32 ? target - (source + 4) : target;
        for (int32_t byte = 0; byte < 4; ++byte) {
            int32_t in = offset + byte;
            if (in >= 0 && in < static_cast<int32_t>(kPageSize)) pageStart[in] = static_cast<uint8_t>(value >> (8 * byte));
        }
    }

    bool Protect() {
        for (const Object& object : objects_) {
            int protection = (object.flags & kReadable ? PROT_READ : 0) | (object.flags & kWritable ? PROT_WRITE : 0) |
                             (object.flags & kExecutable ? PROT_EXEC : 0);
            size_t length = (static_cast<size_t>(object.size) + kPageSize - 1) / kPageSize * kPageSize;
            if (length != 0) mprotect(object.memory, length, protection);
        }
        return true;
    }

    const std::string& data_;
    const std::string& module_;
    const ImportResolver& resolve_;
    bool move_;
    uint32_t header_ = 0;
    std::vector<Object> objects_;
    std::vector<std::string> modules_;
    std::string refusal_;
};

}  // namespace

bool LoadLx(const std::string& path, const std::string& module, const ImportResolver& resolve, bool moveObjects,
            LxProgram& program, std::string& refusal) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        refusal = std::string("cannot be read (") + strerror(errno) + ")";
        return false;
    }
    std::stringstream bytes;
    bytes << file.rdbuf();
    std::string data = bytes.str();
    return Loader(data, module, resolve, moveObjects).Load(program, refusal);
}
