#pragma once

#include <optional>

#include <QByteArray>
#include <QDateTime>

// The creation and modification dates of the file at a path given as the file
// system's bytes; none when the file cannot be queried.
struct FileDates
{
    std::optional<QDateTime> created;
    std::optional<QDateTime> modified;
};

std::optional<FileDates> fileDates(const QByteArray& nativePath);
