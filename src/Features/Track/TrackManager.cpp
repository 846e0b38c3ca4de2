/*
 * Splits a full track list into audio and subtitle lists, keeps them with the two selected ids,
 * and gives the views each list as rows of variant maps. State changes pass through the four
 * setters, which emit their signal only when assignIfChanged returns true, so updateTracks and
 * reset notify through them too.
 */
#include "Features/Track/TrackManager.h"

#include <QVariantMap>

#include "Core/Model/Assign.h"

namespace {

// An absent text reads as undefined in the views.
QVariant optionalText(const std::optional<QString>& text)
{
    return text ? QVariant(*text) : QVariant();
}

QVariantList rows(const QList<MediaTrack>& tracks)
{
    QVariantList out;
    for (const MediaTrack& t : tracks) {
        out << QVariantMap{{QStringLiteral("id"), t.id},
                           {QStringLiteral("label"), t.displayLabel()},
                           {QStringLiteral("title"), optionalText(t.title)},
                           {QStringLiteral("lang"), optionalText(t.lang)},
                           {QStringLiteral("codec"), optionalText(t.codec)},
                           {QStringLiteral("isDefault"), t.isDefault},
                           {QStringLiteral("isExternal"), t.isExternal}};
    }
    return out;
}

} // namespace

TrackManager::TrackManager(QObject* parent) : QObject(parent) {}

void TrackManager::setAudioTracks(const QList<MediaTrack>& tracks)
{
    if (assignIfChanged(m_audioTracks, tracks))
        Q_EMIT audioTracksChanged();
}

void TrackManager::setSubtitleTracks(const QList<MediaTrack>& tracks)
{
    if (assignIfChanged(m_subtitleTracks, tracks))
        Q_EMIT subtitleTracksChanged();
}

void TrackManager::setCurrentAudioID(qint64 id)
{
    if (assignIfChanged(m_currentAudioID, id))
        Q_EMIT currentAudioIDChanged();
}

void TrackManager::setCurrentSubtitleID(qint64 id)
{
    if (assignIfChanged(m_currentSubtitleID, id))
        Q_EMIT currentSubtitleIDChanged();
}

// Video tracks match neither branch and are left out. Both lists are complete before the first
// setter runs, so each signal is emitted at most once per call. The selected ids are not touched
// here.
void TrackManager::updateTracks(const QList<MediaTrack>& tracks)
{
    QList<MediaTrack> audio;
    QList<MediaTrack> subs;
    for (const MediaTrack& t : tracks) {
        if (t.type == MediaTrack::TrackType::Audio)
            audio << t;
        else if (t.type == MediaTrack::TrackType::Sub)
            subs << t;
    }
    setAudioTracks(audio);
    setSubtitleTracks(subs);
}

// Uses the setters so that the views are told. The lists go first: a slot called directly from
// audioTracksChanged can still read the old selected ids.
void TrackManager::reset()
{
    setAudioTracks({});
    setSubtitleTracks({});
    setCurrentAudioID(0);
    setCurrentSubtitleID(0);
}

QVariantList TrackManager::audioTrackRows() const
{
    return rows(m_audioTracks);
}

QVariantList TrackManager::subtitleTrackRows() const
{
    return rows(m_subtitleTracks);
}
