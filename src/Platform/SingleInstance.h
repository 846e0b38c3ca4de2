#pragma once

#include <QList>
#include <QLocalServer>
#include <QObject>
#include <QUrl>

// One player per user session: the first start listens on a local socket in
// $XDG_RUNTIME_DIR; a later start hands its files to it and exits.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket's path for this user session.
    static QString socketPath();

    // Connects to a running player and hands it the URLs (an empty list only
    // brings it to the front). Local files travel as the bytes of their
    // paths, so a name that is not UTF-8 arrives as it is; other URLs are not
    // sent. True when a running player took them.
    static bool forwardToRunningInstance(const QList<QUrl>& urls, int timeoutMs = 2000);

    // Starts listening; false when another player already listens.
    bool listen();

    // The file arguments of a start, as the bytes the process was given, made
    // file URLs: paths are made absolute against `workingDirectory`; "file:"
    // URLs are taken as they are; URLs of any other scheme are dropped.
    static QList<QUrl> urlsFromArguments(const QList<QByteArray>& arguments, const QByteArray& workingDirectory);

Q_SIGNALS:
    // A later start handed over these URLs.
    void openRequested(const QList<QUrl>& urls);

private:
    void acceptConnection();

    QLocalServer m_server;
};
