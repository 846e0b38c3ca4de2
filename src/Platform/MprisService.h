#pragma once

#include <optional>

#include <QDBusObjectPath>
#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include "Platform/NowPlayingInfoCenter.h"

// The player on the session bus as an MPRIS media player: the root and
// Player interfaces of /org/mpris/MediaPlayer2 under the name
// org.mpris.MediaPlayer2.tavrelplayer. It shows the default Now Playing
// centre and hands the controls' calls to the shared remote command centre.
// PropertiesChanged is sent by hand, when the playback status or the
// metadata (title, length) change; the position is read on demand and only
// jumps are signalled (Seeked). A name another player holds is never taken.
class MprisService : public QObject
{
    Q_OBJECT

public:
    static constexpr auto kServiceName = "org.mpris.MediaPlayer2.tavrelplayer";
    static constexpr auto kObjectPath = "/org/mpris/MediaPlayer2";
    static constexpr auto kPlayerInterface = "org.mpris.MediaPlayer2.Player";
    static constexpr auto kTrackPathPrefix = "/com/tavrelplayer/track/";
    static constexpr auto kNoTrackPath = "/org/mpris/MediaPlayer2/TrackList/NoTrack";
    // The span of the player's rate cycle.
    static constexpr double kMinimumRate = 0.25;
    static constexpr double kMaximumRate = 4.0;

    // Puts the service on the bus once per process; without an application
    // object or a session bus there is none.
    static void publish();
    // The published service, or null.
    static MprisService* instance();

    bool ownsName() const { return m_ownsName; }

    // From the Now Playing centre.
    void infoDidChange(const std::optional<NowPlayingInfo>& previous, const std::optional<NowPlayingInfo>& current);
    void playbackStateDidChange(NowPlayingPlaybackState previous, NowPlayingPlaybackState current);
    void seeked(double seconds);

    // What the interfaces read.
    QString playbackStatus() const;
    QVariantMap metadata() const;
    QDBusObjectPath trackId() const;
    double rate() const;
    double volume() const;
    qlonglong position() const;
    bool canGoNext() const;
    bool canGoPrevious() const;

    // The controls' calls.
    void play();
    void pause();
    void playPause();
    void next();
    void previous();
    void seekBy(qlonglong offsetMicroseconds);
    void setPosition(const QDBusObjectPath& trackId, qlonglong positionMicroseconds);

Q_SIGNALS:
    void seekedTo(qlonglong positionMicroseconds);

private:
    MprisService();
    bool registerOnBus();
    void changePlaybackPosition(double seconds);
    void sendPropertiesChanged(QVariantMap changed);

    // The values PropertiesChanged last carried besides status and metadata.
    struct Announced
    {
        double rate = 1.0;
        bool canGoNext = false;
        bool canGoPrevious = false;
    };

    bool m_ownsName = false;
    quint64 m_trackNumber = 0; // counts the media shown; 0 before the first
    Announced m_announced;
};
