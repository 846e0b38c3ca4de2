#pragma once

#include <QList>
#include <QObject>
#include <QVariantList>

#include "Features/Track/MediaTrack.h"

// The audio and subtitle tracks of the current file and the selected id of
// each (0 = none), as mpv reports them.
class TrackManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList audioTracks READ audioTrackRows NOTIFY audioTracksChanged)
    Q_PROPERTY(QVariantList subtitleTracks READ subtitleTrackRows NOTIFY subtitleTracksChanged)
    Q_PROPERTY(qint64 currentAudioID READ currentAudioID WRITE setCurrentAudioID NOTIFY currentAudioIDChanged)
    Q_PROPERTY(qint64 currentSubtitleID READ currentSubtitleID WRITE setCurrentSubtitleID NOTIFY currentSubtitleIDChanged)

public:
    explicit TrackManager(QObject* parent = nullptr);

    const QList<MediaTrack>& audioTracks() const { return m_audioTracks; }
    const QList<MediaTrack>& subtitleTracks() const { return m_subtitleTracks; }
    qint64 currentAudioID() const { return m_currentAudioID; }
    qint64 currentSubtitleID() const { return m_currentSubtitleID; }

    void setAudioTracks(const QList<MediaTrack>& tracks);
    void setSubtitleTracks(const QList<MediaTrack>& tracks);
    void setCurrentAudioID(qint64 id);
    void setCurrentSubtitleID(qint64 id);

    // Keeps the audio and subtitle tracks of a full track list, in its order.
    void updateTracks(const QList<MediaTrack>& tracks);
    void reset();

Q_SIGNALS:
    void audioTracksChanged();
    void subtitleTracksChanged();
    void currentAudioIDChanged();
    void currentSubtitleIDChanged();

private:
    QVariantList audioTrackRows() const;
    QVariantList subtitleTrackRows() const;

    QList<MediaTrack> m_audioTracks;
    QList<MediaTrack> m_subtitleTracks;
    qint64 m_currentAudioID = 0;
    qint64 m_currentSubtitleID = 0;
};
