#pragma once

#include <QList>
#include <QLocalServer>
#include <QObject>
#include <QUrl>

class QLocalSocket;

// One player per user session: the first start listens on a local socket in
// the user's private runtime folder; a later start hands its files to it and
// exits. Without such a folder every start is a player of its own.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    enum class Claim {
        Listening,  // this start is the player and takes the later starts' requests (when it has a socket)
        HandedOver, // a running player took the URLs; this start has nothing more to do
        Failed,     // a running player does not answer, or the socket cannot be taken
    };

    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket's path for this user session; empty when the user has no
    // private runtime folder.
    static QString socketPath();

    // Connects to a running player and hands it the URLs (an empty list only
    // brings it to the front). Local files travel as the bytes of their
    // paths, so a name that is not UTF-8 arrives as it is; other URLs are not
    // sent. True when a running player took them.
    static bool forwardToRunningInstance(const QList<QUrl>& urls, int timeoutMs = 2000);

    // Settles whether this start is the session's player, atomically with
    // every other start: hands the URLs to the player that answers on the
    // socket, or, when none does, listens on it. A player that goes away
    // while the URLs are on their way makes this start try again.
    Claim claim(const QList<QUrl>& urls);

    // Starts listening; false when another player already listens.
    bool listen();
    // Stops listening and removes the socket's file.
    void close();

    // The file arguments of a start, as the bytes the process was given, made
    // file URLs: paths are made absolute against `workingDirectory`; "file:"
    // URLs are taken as they are; URLs of any other scheme are dropped.
    static QList<QUrl> urlsFromArguments(const QList<QByteArray>& arguments, const QByteArray& workingDirectory);

Q_SIGNALS:
    // A later start handed over these URLs.
    void openRequested(const QList<QUrl>& urls);

private:
    enum class Delivery { Taken, Lost, Unanswered };
    static Delivery deliver(QLocalSocket& socket, const QList<QUrl>& urls, int timeoutMs);
    void acceptConnection();

    QLocalServer m_server;
};
