/*
 * Reads a file's birth and modification times with one statx call and turns each into a UTC date,
 * leaving a date empty when the call did not report it.
 */
#include "Platform/FileDates.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace {

std::optional<QDateTime> fromTimestamp(const struct statx_timestamp& t)
{
    // Anything below a millisecond is dropped: 1 s and 2'500'000 ns give 1002.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000, Qt::UTC);
}

} // namespace

std::optional<FileDates> fileDates(const QByteArray& nativePath)
{
    struct statx st {};
    if (::statx(AT_FDCWD, nativePath.constData(), 0, STATX_BTIME | STATX_MTIME, &st) != 0)
        return std::nullopt;
    FileDates dates;
    // Not every file system records a birth time.
    if (st.stx_mask & STATX_BTIME)
        dates.created = fromTimestamp(st.stx_btime);
    if (st.stx_mask & STATX_MTIME)
        dates.modified = fromTimestamp(st.stx_mtime);
    return dates;
}
