#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class PlaybackEngine;

// What the control bar shows of the engine and its managers, and the calls
// its buttons and its seek bar make. It keeps no state of its own: every
// property is derived from the engine and announced by `changed`.
// GUI thread only.
class ControlBarModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(PlaybackEngine* engine READ engine WRITE setEngine NOTIFY engineChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY changed)
    Q_PROPERTY(double currentTime READ currentTime NOTIFY positionChanged)
    Q_PROPERTY(double duration READ duration NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY positionChanged)
    Q_PROPERTY(bool showsRate READ showsRate NOTIFY changed)
    Q_PROPERTY(QString rateText READ rateText NOTIFY changed)
    Q_PROPERTY(bool hasActiveAdjustments READ hasActiveAdjustments NOTIFY changed)
    Q_PROPERTY(QList<double> bookmarkTimes READ bookmarkTimes NOTIFY changed)
    Q_PROPERTY(bool showsTracks READ showsTracks NOTIFY changed)
    Q_PROPERTY(bool subtitleOn READ subtitleOn NOTIFY changed)
    Q_PROPERTY(bool showsPlaylist READ showsPlaylist NOTIFY changed)
    Q_PROPERTY(QVariant loopA READ loopA NOTIFY changed)
    Q_PROPERTY(QVariant loopB READ loopB NOTIFY changed)

public:
    explicit ControlBarModel(QObject* parent = nullptr);

    PlaybackEngine* engine() const { return m_engine; }
    void setEngine(PlaybackEngine* engine);

    bool isPlaying() const;
    double currentTime() const;
    // The engine's duration, or 0 when it is not a finite positive number
    // (a live or broken file), so that no mark, card or seek works with it.
    double duration() const;
    double progress() const;
    bool showsRate() const;
    QString rateText() const;
    bool hasActiveAdjustments() const;
    QList<double> bookmarkTimes() const;
    bool showsTracks() const;
    bool subtitleOn() const;
    bool showsPlaylist() const;
    QVariant loopA() const;
    QVariant loopB() const;

    // Play while paused ("Playing" for 0.8 s), pause while playing ("Paused"
    // for 1.5 s), nothing otherwise.
    Q_INVOKABLE void playPause();
    // The seek bar's release: a seek that ends the scrub, playing or paused only.
    Q_INVOKABLE void seek(double time);
    Q_INVOKABLE void scrubBegan();
    Q_INVOKABLE void scrub(double time);
    Q_INVOKABLE void cyclePlaybackRate();

Q_SIGNALS:
    void engineChanged();
    void changed();
    // The position moves many times a second while playing: apart, so that
    // the bar's other bindings are not evaluated again each time.
    void positionChanged();

private:
    QPointer<PlaybackEngine> m_engine;
    QList<QMetaObject::Connection> m_connections;
};
