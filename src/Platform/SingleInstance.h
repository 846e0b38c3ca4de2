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
    // brings nothing). True when a running player took them.
    static bool forwardToRunningInstance(const QList<QUrl>& urls, int timeoutMs = 2000);

    // Starts listening; false when another player already listens.
    bool listen();

    // The file arguments of a start, as file URLs: paths are made absolute
    // against `workingDirectory`; "file:" URLs are taken as they are; URLs of
    // any other scheme are dropped.
    static QList<QUrl> urlsFromArguments(const QStringList& arguments, const QString& workingDirectory);

Q_SIGNALS:
    // A later start handed over these URLs.
    void openRequested(const QList<QUrl>& urls);

private:
    void acceptConnection();

    QLocalServer m_server;
};
