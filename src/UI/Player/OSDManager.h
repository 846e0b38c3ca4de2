#pragma once

#include <optional>

#include <QObject>
#include <QTimer>

#include "Core/Model/PlayerState.h"

// Holds the one on-screen message of the player window and clears it after the
// duration it was shown with; a newer message replaces the current one at once.
class OSDManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool hasMessage READ hasMessage NOTIFY currentMessageChanged)
    Q_PROPERTY(OSDMessage currentMessage READ messageOrEmpty NOTIFY currentMessageChanged)

public:
    explicit OSDManager(QObject* parent = nullptr);

    const std::optional<OSDMessage>& currentMessage() const { return m_currentMessage; }
    bool hasMessage() const { return m_currentMessage.has_value(); }
    OSDMessage messageOrEmpty() const { return m_currentMessage.value_or(OSDMessage{}); }

    // A text longer than a line of any window is cut, ending in an ellipsis.
    void show(const OSDMessage& message, double durationSeconds);

Q_SIGNALS:
    void currentMessageChanged();
    // Every show, also of a message equal to the current one (restarts the view's timing).
    void messageShown();

private:
    void setCurrentMessage(std::optional<OSDMessage> message);

    std::optional<OSDMessage> m_currentMessage;
    QTimer m_dismissTimer;
};
