/*
 * Maps track types to and from mpv's type names by exact comparison, so "Audio" gives no type, and
 * builds a track's label from whichever of its optional texts are present.
 */
#include "Features/Track/MediaTrack.h"

#include <QStringList>

std::optional<MediaTrack::TrackType> MediaTrack::typeFromRawValue(const QString& raw)
{
    if (raw == QLatin1String("audio"))
        return TrackType::Audio;
    if (raw == QLatin1String("sub"))
        return TrackType::Sub;
    if (raw == QLatin1String("video"))
        return TrackType::Video;
    return std::nullopt;
}

QString MediaTrack::rawValue(TrackType type)
{
    switch (type) {
    case TrackType::Audio:
        return QStringLiteral("audio");
    case TrackType::Sub:
        return QStringLiteral("sub");
    case TrackType::Video:
        return QStringLiteral("video");
    }
    return {};
}

QString MediaTrack::displayLabel() const
{
    // Title "Main" with language "eng" gives "Main — ENG". The codec or id serves only when both
    // are absent.
    QStringList parts;
    if (title)
        parts << *title;
    if (lang)
        parts << lang->toUpper();
    else if (parts.isEmpty())
        parts << (codec ? *codec : QStringLiteral("Track %1").arg(id));
    return parts.join(QStringLiteral(" \u2014 "));
}
