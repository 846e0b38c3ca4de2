#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include "Core/Model/MediaInfo.h"
#include "Core/Model/PerFileSettingsStore.h"
#include "Core/Model/PlayerState.h"
#include "Core/Model/WindowState.h"

#include "Features/Bookmark/BookmarkManager.h"
#include "Features/PiP/PiPManager.h"
#include "Features/Filter/FilterManager.h"
#include "Features/HDR/HDRManager.h"
#include "Features/Playback/ABLoopManager.h"
#include "Features/Playlist/PlaybackHistoryManager.h"
#include "Features/Playlist/PlaylistManager.h"
#include "Features/Thumbnail/ThumbnailGenerator.h"
#include "Features/Track/TrackManager.h"
#include "Infrastructure/KeyBinding/KeyBindingManager.h"
#include "Infrastructure/SystemIntegration/NowPlayingManager.h"
#include "Infrastructure/SystemIntegration/SleepPreventer.h"
#include "UI/Player/OSDManager.h"

class MPVDecoder;

// The one central object of the player: the playback state every view shows,
// the decoder and every feature manager. GUI thread only.
class PlaybackEngine : public QObject
{
    Q_OBJECT
    Q_PROPERTY(PlayerState state READ state NOTIFY stateChanged)
    Q_PROPERTY(double currentTime READ currentTime NOTIFY currentTimeChanged)
    Q_PROPERTY(double duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(QString mediaTitle READ mediaTitle NOTIFY mediaTitleChanged)
    Q_PROPERTY(QUrl currentURL READ currentURL NOTIFY currentURLChanged)
    Q_PROPERTY(float volume READ volume WRITE setVolume NOTIFY volumeChanged)
    Q_PROPERTY(bool isMuted READ isMuted WRITE setMuted NOTIFY isMutedChanged)
    Q_PROPERTY(float playbackRate READ playbackRate WRITE setPlaybackRate NOTIFY playbackRateChanged)
    Q_PROPERTY(bool isSeeking READ isSeeking NOTIFY isSeekingChanged)
    Q_PROPERTY(bool needsFrameRefresh READ needsFrameRefresh NOTIFY needsFrameRefreshChanged)
    Q_PROPERTY(int videoRotation READ videoRotation NOTIFY videoRotationChanged)
    Q_PROPERTY(bool isAtEnd READ isAtEnd NOTIFY isAtEndChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(OSDManager* osd READ osd CONSTANT)
    Q_PROPERTY(WindowState* windowState READ windowState CONSTANT)
    Q_PROPERTY(PlaylistManager* playlist READ playlist CONSTANT)
    Q_PROPERTY(PlaybackHistoryManager* history READ history CONSTANT)
    Q_PROPERTY(BookmarkManager* bookmarks READ bookmarks CONSTANT)
    Q_PROPERTY(HDRManager* hdr READ hdr CONSTANT)
    Q_PROPERTY(ThumbnailGenerator* thumbnails READ thumbnails CONSTANT)
    Q_PROPERTY(TrackManager* tracks READ tracks CONSTANT)
    Q_PROPERTY(PiPManager* pip READ pip CONSTANT)
    Q_PROPERTY(ABLoopManager* abLoop READ abLoop CONSTANT)

public:
    static constexpr auto kVolumeKey = "TavrelPlayer.volume";
    static constexpr auto kMutedKey = "TavrelPlayer.isMuted";
    static constexpr double kMessageSeconds = 1.5;
    static constexpr double kPlayingMessageSeconds = 0.8;

    explicit PlaybackEngine(QObject* parent = nullptr);
    ~PlaybackEngine() override;

    // Observed state. Each setter stores the value and notifies only on a change.
    PlayerState state() const { return m_state; }
    void setState(const PlayerState& state);
    double currentTime() const { return m_currentTime; }
    void setCurrentTime(double t);
    double duration() const { return m_duration; }
    void setDuration(double d);
    QString mediaTitle() const { return m_mediaTitle; }
    void setMediaTitle(const QString& title);
    const std::optional<MediaInfo>& mediaInfo() const { return m_mediaInfo; }
    void setMediaInfo(std::optional<MediaInfo> info);
    QUrl currentURL() const { return m_currentURL; }
    void setCurrentURL(const QUrl& url);
    bool isSeeking() const { return m_isSeeking; }
    void setSeeking(bool seeking);
    bool needsFrameRefresh() const { return m_needsFrameRefresh; }
    void setNeedsFrameRefresh(bool v);
    int videoRotation() const { return m_videoRotation; }
    void setVideoRotation(int degrees);
    const QImage& displayedImage() const { return m_displayedImage; }
    void setDisplayedImage(const QImage& image);
    bool isAtEnd() const { return m_isAtEnd; }
    void setAtEnd(bool v);

    // Fields with change handlers: the handler runs on every assignment.
    float volume() const { return m_volume; }
    void setVolume(float volume);
    bool isMuted() const { return m_isMuted; }
    void setMuted(bool muted);
    float playbackRate() const { return m_playbackRate; }
    void setPlaybackRate(float rate);

    // The position as a fraction for the seek bar.
    double progress() const;

    // A new video frame was published for the views (GUI thread). While
    // frames come, they pace the position's updates instead of the timer.
    void videoFrameShown();

    // Opens one media file; every outcome is reported through `state`. A newer
    // load supersedes an older one still waiting: the older one stops there.
    QCoro::Task<> load(QUrl url);

    // Transport. Each acts only in the states it is meant for.
    Q_INVOKABLE void play();
    Q_INVOKABLE void pause();
    QCoro::Task<> seek(double time);
    Q_INVOKABLE void scrubBegan();
    Q_INVOKABLE void scrub(double time);
    Q_INVOKABLE void scrubEnded(double time);

    // Shows the Open panel and opens what is chosen.
    QCoro::Task<> openFile();
    // The chosen items of the Open panel: one folder refills the playlist, one
    // file is loaded alone, several items become the playlist.
    QCoro::Task<> openChosenItems(QList<QUrl> urls);
    // An open request from the desktop (file arguments, a second start): like
    // the chosen items, but among several only videos and folders are kept.
    QCoro::Task<> openRequestedItems(QList<QUrl> urls);
    // Of several requested items, the videos and folders, in their order.
    static QList<QUrl> filterOpenRequest(const QList<QUrl>& urls);

    // --- navigation and capture ---
    // A keyframe seek by a signed offset from the position, held within the
    // file; playing or paused only.
    QCoro::Task<> seekRelative(double offset);
    // The next and previous playlist entries; nothing when there is none.
    QCoro::Task<> playNext();
    QCoro::Task<> playPrevious();
    // The nearest bookmark of the current file after (before) the position,
    // skipping those within the margin around it.
    QCoro::Task<> seekToNextBookmark();
    QCoro::Task<> seekToPreviousBookmark();
    // Bookmarks the position, then captures the frame as its thumbnail in a
    // task of its own.
    void addBookmark(const std::optional<QString>& name = std::nullopt);
    // Saves the current frame as a PNG in the screenshot folder and reveals it.
    Q_INVOKABLE void takeScreenshot();
    // One frame forward or back, pausing first.
    Q_INVOKABLE void stepForward();
    Q_INVOKABLE void stepBackward();
    // The clock that names screenshots; tests fix it.
    void setScreenshotClock(std::function<QDateTime()> clock);

    static constexpr double kBookmarkMargin = 0.5;
    static constexpr auto kScreenshotFolderName = "TavrelPlayer Screenshots";

    OSDManager* osd() const { return m_osd.get(); }
    WindowState* windowState() const { return m_windowState.get(); }
    PlaylistManager* playlist() const { return m_playlist.get(); }
    PlaybackHistoryManager* history() const { return m_history.get(); }
    BookmarkManager* bookmarks() const { return m_bookmarks.get(); }
    HDRManager* hdr() const { return m_hdr.get(); }
    ThumbnailGenerator* thumbnails() const { return m_thumbnails.get(); }
    TrackManager* tracks() const { return m_tracks.get(); }
    MPVDecoder* decoder() const { return m_decoder.get(); }

    // --- loop points and tracks ---

    ABLoopManager* abLoop() const { return m_abLoop.get(); }

    // A = the position; a B at or before it is dropped.
    Q_INVOKABLE void setLoopPointA();
    // B = the position when it lies after A; otherwise B stays as it was.
    Q_INVOKABLE void setLoopPointB();
    // First subtitle track, next, ..., last, off, first again.
    Q_INVOKABLE void cycleSubtitleTrack();
    // The next audio track, round the list.
    Q_INVOKABLE void cycleAudioTrack();
    // Selects a subtitle track by its mpv id; 0 turns subtitles off.
    Q_INVOKABLE void setSubtitleTrack(qint64 id);
    // Has mpv add and select a subtitle file; the message says whether mpv
    // could read it.
    QCoro::Task<> addExternalSubtitle(QUrl url);

    // The keys of the player; the delegate hands it the engine and starts it.
    KeyBindingManager* keyBindings() const { return m_keyBindings.get(); }

    // System integration: the desktop's media controls and display sleep.
    NowPlayingManager* nowPlaying() const { return m_nowPlaying.get(); }
    SleepPreventer* sleepPreventer() const { return m_sleepPreventer.get(); }
    PiPManager* pip() const { return m_pip.get(); }

Q_SIGNALS:
    void stateChanged();
    void currentTimeChanged();
    void durationChanged();
    void mediaTitleChanged();
    void mediaInfoChanged();
    void currentURLChanged();
    void volumeChanged();
    void isMutedChanged();
    void playbackRateChanged();
    void isSeekingChanged();
    void needsFrameRefreshChanged();
    void videoRotationChanged();
    void displayedImageChanged();
    void isAtEndChanged();
    void progressChanged();

private:
    void loadImage(const QUrl& url);
    QCoro::Task<> openSeveral(const QList<QUrl>& urls);
    bool isNewestLoad(quint64 generation) const { return generation == m_loadGeneration; }
    void resumeAfterScrub();
    void pushVolumeAndMuteToDecoder();
    // The volume and mute handlers without their on-screen messages.
    void storeVolume(float volume);
    void storeMuted(bool muted);
    void setupPlaybackEndHandler();
    void setupPiPCallbacks();
    void handlePlaybackEnd();
    void handlePlaybackFailure(const QString& reason);
    void startMPVTimeUpdateTimer();
    void updateTimeFromDecoder();
    static constexpr int kTimeUpdateIntervalMs = 1000 / 30;

    // navigation and capture
    QCoro::Task<> seekToBookmark(std::optional<Bookmark> target, QString prefix);
    QCoro::Task<> captureBookmarkThumbnail(QUuid id);
    void stepFrame(bool forward);

    PlayerState m_state = PlayerState::idle();
    double m_currentTime = 0;
    double m_duration = 0;
    QString m_mediaTitle;
    std::optional<MediaInfo> m_mediaInfo;
    QUrl m_currentURL;
    float m_volume = 1.0f;
    bool m_isMuted = false;
    float m_playbackRate = 1.0f;
    bool m_isSeeking = false;
    bool m_needsFrameRefresh = false;
    int m_videoRotation = 0;
    QImage m_displayedImage;

    std::unique_ptr<OSDManager> m_osd;
    std::unique_ptr<WindowState> m_windowState;
    std::unique_ptr<PlaylistManager> m_playlist;
    std::unique_ptr<HDRManager> m_hdr;
    std::unique_ptr<ThumbnailGenerator> m_thumbnails;
    std::unique_ptr<TrackManager> m_tracks;
    std::unique_ptr<MPVDecoder> m_decoder;
    std::unique_ptr<KeyBindingManager> m_keyBindings;
    std::unique_ptr<PlaybackHistoryManager> m_history;
    std::unique_ptr<BookmarkManager> m_bookmarks;

    std::unique_ptr<NowPlayingManager> m_nowPlaying;
    std::unique_ptr<SleepPreventer> m_sleepPreventer;
    std::unique_ptr<PiPManager> m_pip;

    QTimer m_mpvTimeUpdateTimer;
    QElapsedTimer m_sinceTimeUpdate;
    bool m_isAtEnd = false;
    bool m_wasPlayingBeforeScrub = false;
    quint64 m_loadGeneration = 0;
    bool m_endedWhileLoading = false;
    std::optional<QString> m_failedWhileLoading;

    // navigation and capture
    std::function<QDateTime()> m_screenshotClock;

    // --- adjustments and per-file settings (PlaybackEngineAdjustments.cpp) ---
    Q_PROPERTY(FilterManager* filters READ filters CONSTANT)

public:
    // Volume plus the step, held within 0...1; the volume's change handling
    // runs also when the value stays.
    Q_INVOKABLE void adjustVolume(float step);
    // The next rate of 0.25, 0.5, 0.75, 1, 1.25, 1.5, 2, 3, 4, after 4 back to
    // 0.25; a rate not in the list becomes 1.
    Q_INVOKABLE void cyclePlaybackRate();
    // Degrees remainder 360 (keeping the sign), with its on-screen message.
    Q_INVOKABLE void setRotation(qint64 degrees);
    // Seconds held within -5...5, sent to mpv after the current work.
    Q_INVOKABLE void setAudioDelay(double seconds);
    // Every filter's first parameter to mpv, its default while it is off.
    Q_INVOKABLE void syncFiltersToMPV();

    FilterManager* filters() const { return m_filters.get(); }
    const PerFileSettingsStore& perFileStore() const { return *m_perFileStore; }

private:
    void applyRotation(qint64 degrees);
    void applyAudioDelayLater(double seconds);
    void savePerFileSettings(const QUrl& url);
    void restorePerFileSettings(const QUrl& url);

    std::unique_ptr<FilterManager> m_filters = std::make_unique<FilterManager>();
    std::unique_ptr<PerFileSettingsStore> m_perFileStore = std::make_unique<PerFileSettingsStore>();
    // The file whose settings the live rotation, filters and delay are: set
    // by the restore, given up when that file is left. Only that file's
    // settings are ever saved from them.
    std::optional<QString> m_liveSettingsKey;

    // --- loop points and tracks ---
    std::unique_ptr<ABLoopManager> m_abLoop = std::make_unique<ABLoopManager>();
};
