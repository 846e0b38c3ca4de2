// Stands in for the desktop's idle-inhibit services on the test's session
// bus and prints every call it gets, one line each:
//   fake_desktop_service screensaver   org.freedesktop.ScreenSaver
//   fake_desktop_service portal        org.freedesktop.portal.Desktop (Inhibit)
//   fake_desktop_service silent        org.freedesktop.ScreenSaver that never answers
// "ready" is printed once the name is owned.
#include <cstdio>

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QVariantMap>

namespace {

void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    // Standard output into a pipe is buffered in blocks. Without the flush the parent would not
    // see a line until the buffer filled or the process ended.
    std::fflush(stdout);
}

} // namespace

class ScreenSaver : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    explicit ScreenSaver(bool silent) : m_silent(silent) {}

public Q_SLOTS:
    uint Inhibit(const QString& application, const QString& reason)
    {
        if (m_silent) {
            // Tells Qt not to answer with the return value, so the 0 below goes nowhere and the
            // caller is left waiting until its own timeout.
            setDelayedReply(true);
            say(QStringLiteral("Inhibit unanswered"));
            return 0;
        }
        // The first cookie is 1001, the next 1002, so a test can tell them apart and match an
        // UnInhibit to its Inhibit.
        const uint cookie = ++m_lastCookie + 1000;
        say(QStringLiteral("Inhibit %1|%2 -> %3").arg(application, reason).arg(cookie));
        return cookie;
    }
    void UnInhibit(uint cookie) { say(QStringLiteral("UnInhibit %1").arg(cookie)); }

private:
    bool m_silent;
    uint m_lastCookie = 0;
};

class PortalRequest : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")

public:
    explicit PortalRequest(QString path) : m_path(std::move(path)) {}

public Q_SLOTS:
    void Close()
    {
        say(QStringLiteral("Close %1").arg(m_path));
        // The path goes first, so no further call reaches the object. Deletion is left to the
        // event loop because this slot is still running on the object.
        QDBusConnection::sessionBus().unregisterObject(m_path);
        deleteLater();
    }

private:
    QString m_path;
};

class PortalInhibit : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Inhibit")

public Q_SLOTS:
    QDBusObjectPath Inhibit(const QString& window, uint flags, const QVariantMap& options)
    {
        // Unique bus names look like ":1.42". Dropping the colon and replacing the dot gives
        // "1_42", which is legal in an object path; with the token "t1" the path ends in
        // "request/1_42/t1".
        QString sender = message().service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                                 .arg(sender, options.value(QStringLiteral("handle_token")).toString());
        // The request has no parent and lives until Close deletes it. It is on the bus before the
        // path is returned, so the caller can close it as soon as it has the answer.
        auto* request = new PortalRequest(path);
        QDBusConnection::sessionBus().registerObject(path, request, QDBusConnection::ExportAllSlots);
        say(QStringLiteral("PortalInhibit window=%1 flags=%2 reason=%3 -> %4")
                .arg(window)
                .arg(flags)
                .arg(options.value(QStringLiteral("reason")).toString(), path));
        return QDBusObjectPath(path);
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Without an argument this is an empty string, which matches no mode and ends in exit code 2.
    const QString mode = app.arguments().value(1);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return 1;
    QObject* object = nullptr;
    QString service;
    QString path;
    if (mode == QLatin1String("screensaver") || mode == QLatin1String("silent")) {
        object = new ScreenSaver(mode == QLatin1String("silent"));
        service = QStringLiteral("org.freedesktop.ScreenSaver");
        path = QStringLiteral("/org/freedesktop/ScreenSaver");
    } else if (mode == QLatin1String("portal")) {
        object = new PortalInhibit;
        service = QStringLiteral("org.freedesktop.portal.Desktop");
        path = QStringLiteral("/org/freedesktop/portal/desktop");
    } else {
        return 2;
    }
    // The object is registered before the name, so a client that sees the name appear already
    // finds the object behind it.
    if (!bus.registerObject(path, object, QDBusConnection::ExportAllSlots) || !bus.registerService(service))
        return 3;
    say(QStringLiteral("ready"));
    return app.exec();
}

#include "fake_desktop_service.moc"
