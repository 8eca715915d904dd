// What the compiler's code calls without being asked: the memory routines and the 64-bit
// division helpers that libgcc would give, which cannot be linked into -m16 code. Built
// with -fno-builtin and without loop-to-call rewriting, so that none of them calls itself.

#include <stddef.h>
#include <stdint.h>

#include "platform/dos/dos_common.h"
#include "platform/dos/dos_interrupts.h"

namespace {

// Divides a 64-bit number by a divisor below 2^32 in two steps of the processor's own
// 64-by-32 division; the high half of each step is below the divisor, so none overflows.
uint64_t DivideByWord(uint64_t dividend, uint32_t divisor, uint32_t& remainder) {
    uint32_t high = static_cast<uint32_t>(dividend >> 32);
    uint32_t low = static_cast<uint32_t>(dividend);
    uint32_t highQuotient = high / divisor;
    uint32_t carried = high % divisor;
    uint32_t lowQuotient;
    asm("divl %[divisor]" : "=a"(lowQuotient), "=d"(remainder) : "a"(low), "d"(carried), [divisor] "rm"(divisor));
    return (static_cast<uint64_t>(highQuotient) << 32) | lowQuotient;
}

uint64_t DivideLong(uint64_t dividend, uint64_t divisor, uint64_t& remainder) {
    uint64_t quotient = 0;
    uint64_t rest = 0;
    for (int bit = 63; bit >= 0; --bit) {
        rest = (rest << 1) | ((dividend >> bit) & 1);
        if (rest >= divisor) {
            rest -= divisor;
            quotient |= 1ull << bit;
        }
    }
    remainder = rest;
    return quotient;
}

}  // namespace

extern "C" {

void* memcpy(void* destination, const void* source, size_t count) {
    void* start = destination;
    asm volatile("rep movsb" : "+D"(destination), "+S"(source), "+c"(count) : : "memory");
    return start;
}

void* memmove(void* destination, const void* source, size_t count) {
    unsigned char* to = static_cast<unsigned char*>(destination);
    const unsigned char* from = static_cast<const unsigned char*>(source);
    if (to <= from || to >= from + count) return memcpy(destination, source, count);
    while (count-- > 0) to[count] = from[count];
    return destination;
}

void* memset(void* destination, int value, size_t count) {
    void* start = destination;
    asm volatile("rep stosb" : "+D"(destination), "+c"(count) : "a"(value) : "memory");
    return start;
}

int memcmp(const void* a, const void* b, size_t count) {
    const unsigned char* left = static_cast<const unsigned char*>(a);
    const unsigned char* right = static_cast<const unsigned char*>(b);
    for (size_t i = 0; i < count; ++i) {
        if (left[i] != right[i]) return left[i] < right[i] ? -1 : 1;
    }
    return 0;
}

uint64_t __udivmoddi4(uint64_t dividend, uint64_t divisor, uint64_t* remainder) {
    uint64_t rest;
    uint64_t quotient;
    if (divisor >> 32 == 0) {
        // A zero divisor traps here as the processor's own division does.
        uint32_t small;
        quotient = DivideByWord(dividend, static_cast<uint32_t>(divisor), small);
        rest = small;
    } else {
        quotient = DivideLong(dividend, divisor, rest);
    }
    if (remainder != nullptr) *remainder = rest;
    return quotient;
}

uint64_t __udivdi3(uint64_t dividend, uint64_t divisor) { return __udivmoddi4(dividend, divisor, nullptr); }

uint64_t __umoddi3(uint64_t dividend, uint64_t divisor) {
    uint64_t rest;
    __udivmoddi4(dividend, divisor, &rest);
    return rest;
}

// Signed forms: the quotient rounds toward zero, the remainder takes the dividend's sign.
int64_t __divdi3(int64_t dividend, int64_t divisor) {
    uint64_t magnitude = __udivmoddi4(dividend < 0 ? 0 - static_cast<uint64_t>(dividend) : dividend,
                                      divisor < 0 ? 0 - static_cast<uint64_t>(divisor) : divisor, nullptr);
    return (dividend < 0) != (divisor < 0) ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
}

int64_t __moddi3(int64_t dividend, int64_t divisor) {
    uint64_t rest;
    __udivmoddi4(dividend < 0 ? 0 - static_cast<uint64_t>(dividend) : dividend,
                 divisor < 0 ? 0 - static_cast<uint64_t>(divisor) : divisor, &rest);
    return dividend < 0 ? static_cast<int64_t>(0 - rest) : static_cast<int64_t>(rest);
}

// Called only if a pure virtual function were ever reached: the run ends, as on a fault.
void __cxa_pure_virtual() { dos::EndProgram(255); }

}  // extern "C"
