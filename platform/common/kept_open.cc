#include "platform/common/kept_open.h"

// The stamp's length, so that the handle's pointer stays where it stands.
int32_t NoteLength(SystemBinding& binding, FileHandle handle, SystemBinding::AsideFile& aside) {
    FileStamp stamp;
    int32_t result = binding.StampOf(handle, stamp);
    aside.Place = 0;
    aside.Length = static_cast<uint32_t>(stamp.Size);
    return result;
}

int32_t CheckLength(SystemBinding& binding, FileHandle handle, bool sameLength,
                    const SystemBinding::AsideFile& aside) {
    if (!sameLength) return kNoError;
    FileStamp stamp;
    bool same = binding.StampOf(handle, stamp) == kNoError && static_cast<uint32_t>(stamp.Size) == aside.Length;
    if (same) return kNoError;
    binding.CloseHandle(handle);
    return kFileNotFound;
}
