#include "hatching/area_quotas.h"

#include "state/run_log.h"

namespace {
constexpr uint64_t kLargestSize = 0x7FFFFFFFFFFFFFFFull;
}  // namespace

// A limit is the most that passes, and only an admitted file uses up any of it.
Admission QuotasAllow(RunState& run, AreaJob& job, const Text& path) {
    if (job.MaxFiles != 0 && !CountQuotaAllows(job)) return Admission::Refused;
    Admission found = FileFoundWithinBytes(run, job, path);
    if (found == Admission::Admitted && job.MaxFiles != 0) ++job.FilesHatched;
    return found;
}

bool CountQuotaAllows(const AreaJob& job) { return job.FilesHatched < job.MaxFiles; }

// A file refused only because this run's bytes are used up goes in a later run, and
// every file of an area with a negative limit waits for the operator: both are silent.
// A file that no run can take would wait for ever without a word, so it says so.
Admission FileFoundWithinBytes(RunState& run, AreaJob& job, const Text& path) {
    DirEntry entry;
    run.platform.SearchFirst(path, kMaskEveryEntry, entry);
    if (run.platform.LastSystemError() != 0) {
        Text missing = " -> File ";
        Append(missing, path);
        Append(missing, " not found..");
        LogLine(run.platform, run.Log, missing);
        return Admission::Refused;
    }
    int64_t size = static_cast<int64_t>(entry.Size > kLargestSize ? kLargestSize : entry.Size);
    job.CurrentFileSize = size;
    if (job.MaxBytes == 0) return Admission::Admitted;
    if (job.MaxBytes > 0 && size > job.MaxBytes) {
        LogErrorAbout(run.platform, run.Log, "File ", path, " is larger than the area's byte limit, never hatched");
        return Admission::NeverFits;
    }
    // BytesHatched never passes MaxBytes, so the room left cannot overflow.
    int64_t room = static_cast<int64_t>(job.MaxBytes) - job.BytesHatched;
    if (job.MaxBytes < 0 || size > room) return Admission::Refused;
    job.BytesHatched += size;
    return Admission::Admitted;
}
