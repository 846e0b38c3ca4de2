#pragma once

#include <optional>

#include <QList>
#include <QMetaType>
#include <QString>

// One track of the current file as mpv lists it.
struct MediaTrack
{
    enum class TrackType { Audio, Sub, Video };

    qint64 id = 0;
    TrackType type = TrackType::Audio;
    std::optional<QString> title;
    std::optional<QString> lang;
    std::optional<QString> codec;
    bool isDefault = false;
    bool isExternal = false;

    // mpv's names: "audio", "sub", "video"; any other text is no type.
    static std::optional<TrackType> typeFromRawValue(const QString& raw);
    static QString rawValue(TrackType type);

    // The one text by which a track is shown: title and upper-cased language
    // joined by " — ", else the codec, else "Track <id>".
    QString displayLabel() const;

    bool operator==(const MediaTrack&) const = default;
};

Q_DECLARE_METATYPE(MediaTrack)
