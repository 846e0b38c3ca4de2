#pragma once

#include <memory>

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP (a desktop logout, `kill`, Ctrl+C, a closed
// terminal) delivered as a Qt signal on the event loop, so that the
// application quits the normal way, with its teardown, instead of dying by
// them. The handler only writes the signal's number into a pipe; a socket
// notifier reads it on the thread that made this object. One at a time per
// process; destroying it restores the handlers that were there before.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // False when the pipe could not be made; the signals then act as before.
    bool isActive() const { return m_notifier != nullptr; }

Q_SIGNALS:
    void received(int signal);

private:
    void drain();

    std::unique_ptr<QSocketNotifier> m_notifier;
};
