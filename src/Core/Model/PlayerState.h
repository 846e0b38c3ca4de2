#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>

// The one state of the playback engine that the views follow.
class PlayerState
{
    Q_GADGET
    Q_PROPERTY(Kind kind READ kind CONSTANT)
    Q_PROPERTY(QString message READ message CONSTANT)
    Q_PROPERTY(bool isPlayingOrPaused READ isPlayingOrPaused CONSTANT)

public:
    enum class Kind { Idle, Loading, Playing, Paused, Stopped, ViewingImage, Error };
    Q_ENUM(Kind)

    PlayerState() = default;

    static PlayerState idle() { return PlayerState(Kind::Idle); }
    static PlayerState loading() { return PlayerState(Kind::Loading); }
    static PlayerState playing() { return PlayerState(Kind::Playing); }
    static PlayerState paused() { return PlayerState(Kind::Paused); }
    static PlayerState stopped() { return PlayerState(Kind::Stopped); }
    static PlayerState viewingImage() { return PlayerState(Kind::ViewingImage); }
    static PlayerState error(const QString& message) { return PlayerState(Kind::Error, message); }

    Kind kind() const { return m_kind; }
    // The error's text; empty for every other case.
    QString message() const { return m_message; }

    // A video is loaded and can be controlled: the case alone decides.
    bool isPlayingOrPaused() const { return m_kind == Kind::Playing || m_kind == Kind::Paused; }

    bool operator==(const PlayerState& other) const
    {
        return m_kind == other.m_kind && (m_kind != Kind::Error || m_message == other.m_message);
    }
    bool operator!=(const PlayerState& other) const { return !(*this == other); }

private:
    explicit PlayerState(Kind kind, QString message = {}) : m_kind(kind), m_message(std::move(message)) {}

    Kind m_kind = Kind::Idle;
    QString m_message;
};

Q_DECLARE_METATYPE(PlayerState)

// A message of the on-screen display with the icon and the line it shows.
class OSDMessage
{
    Q_GADGET
    Q_PROPERTY(Kind kind READ kind CONSTANT)
    Q_PROPERTY(QString icon READ icon CONSTANT)
    Q_PROPERTY(QString text READ text CONSTANT)
    // What the capsule's layouts draw besides the text.
    Q_PROPERTY(QString percentText READ percentText CONSTANT)
    Q_PROPERTY(QString timeText READ timeText CONSTANT)
    Q_PROPERTY(QString durationText READ durationText CONSTANT)
    Q_PROPERTY(double barFraction READ barFraction CONSTANT)

public:
    enum class Kind { Volume, Seek, PlaybackRate, Muted, Text, Paused, Playing };
    Q_ENUM(Kind)

    OSDMessage() = default;

    static OSDMessage volume(float level);
    static OSDMessage seek(double currentTime, double duration);
    static OSDMessage playbackRate(float rate);
    static OSDMessage muted(bool isMuted);
    static OSDMessage text(const QString& message);
    static OSDMessage paused();
    static OSDMessage playing();

    Kind kind() const { return m_kind; }
    // The name of the symbol shown beside the text.
    QString icon() const;
    QString text() const;
    // A volume's whole percentage, "95%".
    QString percentText() const;
    // A seek's position and length as display times.
    QString timeText() const;
    QString durationText() const;
    // The filled part of the capsule's bar: the volume level, or the seek's
    // position over its length (0 without a length); never NaN.
    double barFraction() const;

    bool operator==(const OSDMessage& other) const;
    bool operator!=(const OSDMessage& other) const { return !(*this == other); }

private:
    Kind m_kind = Kind::Text;
    float m_level = 0; // volume level or playback rate
    double m_time = 0;
    double m_duration = 0;
    bool m_flag = false;
    QString m_message;
};

Q_DECLARE_METATYPE(OSDMessage)
