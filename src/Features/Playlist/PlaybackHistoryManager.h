#pragma once

#include <optional>

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QUrl>
#include <QUuid>

#include "Infrastructure/Persistence/WriteFailureLog.h"

// One remembered video: where the user stopped and when.
struct PlaybackRecord
{
    Q_GADGET
    Q_PROPERTY(QUuid id MEMBER id CONSTANT)
    Q_PROPERTY(QUrl videoURL MEMBER videoURL CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(double lastPosition MEMBER lastPosition)
    Q_PROPERTY(double duration MEMBER duration)
    Q_PROPERTY(QDateTime lastPlayedDate READ lastPlayedDate)

public:
    QUuid id;
    QUrl videoURL;
    QString title;
    double lastPosition = 0;
    double duration = 0;
    // Seconds since 2001-01-01 00:00:00 UTC, exactly as stored in the table.
    double lastPlayedAt = 0;

    QDateTime lastPlayedDate() const;
};

// The playback history: per video file the position to resume from, newest
// played first, at most 50 files, mirrored in the table playback_history.
class PlaybackHistoryManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<PlaybackRecord> history READ history NOTIFY historyChanged)

public:
    static constexpr int maxHistoryCount = 50;
    static constexpr double kMinimumDistanceFromEnds = 5.0;

    explicit PlaybackHistoryManager(QObject* parent = nullptr);

    const QList<PlaybackRecord>& history() const { return m_history; }

    // Reads the newest rows of the table; silent when the database is not open.
    void loadHistory();

    // A position more than 5 s from both ends of a file this long: the only
    // kind recorded, and the only kind resumed.
    static bool isResumablePosition(double position, double duration)
    {
        return position > kMinimumDistanceFromEnds && duration - kMinimumDistanceFromEnds > position;
    }

    // Remembers the position of a file being left, when it is resumable.
    void recordPosition(const QUrl& videoURL, const QString& title, double position, double duration);

    // The last recorded position of the file, none when it is not in the history.
    std::optional<double> resumePosition(const QUrl& videoURL) const;

    // The most recently played files first.
    QList<PlaybackRecord> recentRecords(int limit) const;

Q_SIGNALS:
    void historyChanged();

private:
    void writeRecord(const PlaybackRecord& record);
    void trimDatabase();
    void trimMemory();

    QList<PlaybackRecord> m_history;
    WriteFailureLog m_failures{"PlaybackHistoryManager"};
};

Q_DECLARE_METATYPE(PlaybackRecord)
