#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

// File and stream facts of the loaded video, shown by the information tab.
struct MediaInfo
{
    QString filename;
    std::optional<qint64> fileSize;
    std::optional<QString> container;
    std::optional<QString> videoCodec;
    std::optional<qint64> width;
    std::optional<qint64> height;
    std::optional<double> fps;
    std::optional<qint64> videoBitrate;
    std::optional<QString> pixelFormat;
    std::optional<QString> audioCodec;
    std::optional<qint64> audioChannels;
    std::optional<qint64> audioSampleRate;
    std::optional<qint64> audioBitrate;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> modifiedAt;
};
