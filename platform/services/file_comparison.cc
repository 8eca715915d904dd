// Whether two files hold the same bytes: a run that would write back the configuration
// it read leaves it alone.

#include "platform/services/platform_services.h"

namespace {

// What the buffer holds that has not been compared yet.
uint32_t HeldBytes(const TextFile& file) { return file.count - file.position; }

}  // namespace

bool PlatformServices::SameContent(const Text& first, const Text& second) {
    if (ioStatus_ != kNoError) return false;
    TextFile a;
    TextFile b;
    BindFile(a, first);
    BindFile(b, second);
    bool same = OpenWith(a, OpenMode::Read, FileState::Reading) && OpenWith(b, OpenMode::Read, FileState::Reading) &&
                SameBytesFrom(a, b);
    if (a.state != FileState::Closed) CloseFile(a);
    if (b.state != FileState::Closed) CloseFile(b);
    return TakeIoStatus() == kNoError && same;
}

// Both files are read in whatever buffers they have, compared where both hold bytes.
bool PlatformServices::SameBytesFrom(TextFile& first, TextFile& second) {
    for (;;) {
        bool firstHas = HeldBytes(first) > 0 || FillBuffer(first);
        bool secondHas = HeldBytes(second) > 0 || FillBuffer(second);
        if (ioStatus_ != kNoError || firstHas != secondHas) return false;
        if (!firstHas) return true;
        uint32_t count = HeldBytes(first) < HeldBytes(second) ? HeldBytes(first) : HeldBytes(second);
        const uint8_t* x = first.buffer + first.position;
        const uint8_t* y = second.buffer + second.position;
        for (uint32_t i = 0; i < count; ++i) {
            if (x[i] != y[i]) return false;
        }
        first.position += count;
        second.position += count;
    }
}
