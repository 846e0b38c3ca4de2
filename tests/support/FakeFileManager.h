#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QStringList>

namespace testsupport {

// A file manager on the session bus that records every ShowItems request.
// It talks over a connection of its own, so it is a peer apart from the code
// under test. It answers every request, or with `answers` false holds every
// request unanswered, as a hung file manager would.
class FakeFileManager : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    struct Request
    {
        QStringList uris;
        QString startupId;
    };

    explicit FakeFileManager(bool answers = true);
    ~FakeFileManager() override;

    // True when the name and the object are registered on the bus.
    bool isRegistered() const { return m_registered; }
    const QList<Request>& requests() const { return m_requests; }

public Q_SLOTS:
    Q_SCRIPTABLE void ShowItems(const QStringList& uris, const QString& startupId);

private:
    QDBusConnection m_connection;
    bool m_answers;
    bool m_registered = false;
    QList<Request> m_requests;
};

} // namespace testsupport
