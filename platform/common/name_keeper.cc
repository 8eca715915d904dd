#include "platform/common/name_keeper.h"

namespace {

// UpperCp866 as a table: a byte is upper-cased for every byte of every name added and
// looked up.
struct UpperTable {
    uint8_t bytes[256];
    constexpr UpperTable() : bytes() {
        for (int i = 0; i < 256; ++i) bytes[i] = static_cast<uint8_t>(UpperCp866(static_cast<char>(i)));
    }
};
constexpr UpperTable kUpper;

uint8_t Upper(char byte) { return kUpper.bytes[static_cast<uint8_t>(byte)]; }

// A slot holds the top byte of its name's hash over 1 + where the name lies, so that a
// probe passes over the slot of another name without reading that name: a lookup reads
// one name at most. Names lie within the first 16 MiB of the area.
constexpr uint32_t kPlaceBits = 0x00FFFFFFu;

uint32_t WordAt(const uint8_t* bytes) {
    uint32_t word;
    __builtin_memcpy(&word, bytes, 4);
    return word;
}

// Of upper-cased bytes, four at a step: a multiplication for every byte made the hash the
// dearest part of a lookup.
uint32_t HashOf(const uint8_t* bytes, uint32_t length) {
    uint32_t hash = length * 0x9E3779B1u;
    uint32_t i = 0;
    for (; i + 4 <= length; i += 4) {
        hash = (hash ^ WordAt(bytes + i)) * 0x85EBCA6Bu;
        hash ^= hash >> 13;
    }
    uint32_t tail = 0;
    for (uint32_t shift = 0; i < length; ++i, shift += 8) tail |= static_cast<uint32_t>(bytes[i]) << shift;
    hash = (hash ^ tail) * 0xC2B2AE35u;
    return hash ^ hash >> 16;
}

// Compared here, not by memcmp, which a freestanding OS/2 program has not.
bool SameBytes(const uint8_t* a, const uint8_t* b, uint32_t length) {
    uint32_t i = 0;
    for (; i + 4 <= length; i += 4) {
        if (WordAt(a + i) != WordAt(b + i)) return false;
    }
    for (; i < length; ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

// The slot that holds the upper-cased name, or the free slot where it belongs.
uint32_t SlotFor(const NameTable& table, const uint8_t* name, uint32_t length, uint32_t hash) {
    for (uint32_t slot = hash & table.slotMask;; slot = (slot + 1) & table.slotMask) {
        uint32_t value = table.slots[slot];
        if (value == 0) return slot;
        if (((value ^ hash) & ~kPlaceBits) != 0) continue;
        const uint8_t* stored = table.area + (value & kPlaceBits) - 1;
        if (stored[0] == length && SameBytes(stored + 1, name, length)) return slot;
    }
}

void Start(NameTable& table, uint8_t* area, uint32_t size) {
    table.area = area;
    table.size = size > kPlaceBits ? kPlaceBits : size;
    table.used = 0;
    table.count = 0;
    table.slots = nullptr;
    table.slotMask = 0;
}

bool Add(NameTable& table, const char* name, int length) {
    uint32_t bytes = static_cast<uint32_t>(length);
    if (table.size - table.used <= bytes) return false;
    uint8_t* to = table.area + table.used;
    *to++ = static_cast<uint8_t>(bytes);
    for (uint32_t i = 0; i < bytes; ++i) to[i] = Upper(name[i]);
    table.used += 1 + bytes;
    ++table.count;
    return true;
}

// At least twice as many slots as names, so that a lookup probes about one slot.
bool Index(NameTable& table) {
    if (table.count == 0) return true;  // no slots: it holds nothing
    uint32_t slotCount = 1;
    while (slotCount < 2 * table.count) slotCount *= 2;
    uint8_t* end = table.area + table.used;
    uint32_t pad = static_cast<uint32_t>(-reinterpret_cast<uintptr_t>(end)) & 3u;
    uint32_t room = table.size - table.used;
    if (room < pad || (room - pad) / 4 < slotCount) return false;
    uint32_t* slots = reinterpret_cast<uint32_t*>(end + pad);
    for (uint32_t i = 0; i < slotCount; ++i) slots[i] = 0;
    table.slots = slots;
    table.slotMask = slotCount - 1;
    for (uint32_t offset = 0; offset < table.used; offset += 1u + table.area[offset]) {
        const uint8_t* name = table.area + offset + 1;
        uint32_t length = table.area[offset];
        uint32_t hash = HashOf(name, length);
        uint32_t slot = SlotFor(table, name, length, hash);
        if (slots[slot] == 0) slots[slot] = (hash & ~kPlaceBits) | (offset + 1);  // a name listed twice is kept once
    }
    return true;
}

bool Holds(const NameTable& table, const char* name, int length) {
    if (table.slots == nullptr) return false;
    uint8_t upper[kTextCapacity];
    uint32_t bytes = static_cast<uint32_t>(length);
    for (uint32_t i = 0; i < bytes; ++i) upper[i] = Upper(name[i]);
    return table.slots[SlotFor(table, upper, bytes, HashOf(upper, bytes))] != 0;
}

}  // namespace

const NameKeeping kSpareNameKeeping = {Start, Add, Index, Holds};
