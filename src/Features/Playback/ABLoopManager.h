#pragma once

#include <optional>

#include <QObject>
#include <QVariant>

// The two ends of the A-B loop of the current file, and whether a playback
// position has reached the end of the loop. Sends nothing to mpv: the engine
// sets the points and seeks back to A.
class ABLoopManager : public QObject
{
    Q_OBJECT
    // Seconds, or undefined when the point is not set.
    Q_PROPERTY(QVariant pointA READ pointAValue NOTIFY pointAChanged)
    Q_PROPERTY(QVariant pointB READ pointBValue NOTIFY pointBChanged)

public:
    explicit ABLoopManager(QObject* parent = nullptr);

    std::optional<double> pointA() const { return m_pointA; }
    std::optional<double> pointB() const { return m_pointB; }
    void setPointA(std::optional<double> seconds);
    void setPointB(std::optional<double> seconds);

    Q_INVOKABLE void clearLoop();

    // Point A once both points are set and the position is at or past B;
    // none otherwise, also for a position that is not a number.
    std::optional<double> shouldLoop(double currentTime) const;

Q_SIGNALS:
    void pointAChanged();
    void pointBChanged();

private:
    QVariant pointAValue() const;
    QVariant pointBValue() const;

    std::optional<double> m_pointA;
    std::optional<double> m_pointB;
};
