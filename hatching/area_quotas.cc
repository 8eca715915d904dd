#include "hatching/area_quotas.h"

#include "state/run_log.h"

namespace {
constexpr uint64_t kLargestSize = 0x7FFFFFFFFFFFFFFFull;
}  // namespace

// A limit is the most that passes, and only an admitted file uses up any of it.
bool QuotasAllow(RunState& run, AreaJob& job, const Text& path) {
    if (job.MaxFiles != 0 && !CountQuotaAllows(job)) return false;
    if (!FileFoundWithinBytes(run, job, path)) return false;
    if (job.MaxFiles != 0) ++job.FilesHatched;
    return true;
}

bool CountQuotaAllows(const AreaJob& job) { return job.FilesHatched < job.MaxFiles; }

bool FileFoundWithinBytes(RunState& run, AreaJob& job, const Text& path) {
    DirEntry entry;
    run.platform.SearchFirst(path, kMaskEveryEntry, entry);
    if (run.platform.LastSystemError() != 0) {
        Text missing = " -> File ";
        Append(missing, path);
        Append(missing, " not found..");
        LogLine(run.platform, run.Log, missing);
        return false;
    }
    int64_t size = static_cast<int64_t>(entry.Size > kLargestSize ? kLargestSize : entry.Size);
    job.CurrentFileSize = size;
    if (job.MaxBytes == 0) return true;
    // BytesHatched never passes MaxBytes, so the room left cannot overflow.
    int64_t room = static_cast<int64_t>(job.MaxBytes) - job.BytesHatched;
    if (job.MaxBytes < 0 || size > room) return false;
    job.BytesHatched += size;
    return true;
}
