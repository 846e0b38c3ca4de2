/*
 * Sends the file manager an asynchronous D-Bus request to show a file and decides in the reply
 * handler what to do next. Success ends there, an error meaning that nobody offers the service
 * opens the containing folder instead, and other errors are only logged. Without a session bus the
 * folder is opened straight away. The handler runs from the event loop, after the caller has gone
 * on.
 */
#include "Platform/FileReveal.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStringList>

#include "Platform/Log.h"

namespace {

constexpr auto kTag = "FileReveal";
const QString kService = QStringLiteral("org.freedesktop.FileManager1");
const QString kPath = QStringLiteral("/org/freedesktop/FileManager1");
const QString kInterface = QStringLiteral("org.freedesktop.FileManager1");
const QString kShowItems = QStringLiteral("ShowItems");

// Errors that say no file manager is there to ask. A timeout is not one of
// them: a slow file manager may still show the file, and opening the folder
// as well would give the user two windows.
bool meansServiceMissing(const QDBusError& error)
{
    // QDBusError has no enum value for this error, so it is matched by name.
    if (error.name() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
        return true;
    switch (error.type()) {
    case QDBusError::ServiceUnknown:
    case QDBusError::UnknownObject:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownMethod:
    case QDBusError::Disconnected:
    case QDBusError::NoServer:
        return true;
    default:
        return false;
    }
}

void openFolder(const QUrl& fileUrl)
{
    // The parent folder is worked out from the path alone: /a/b.png gives /a, even if the file is
    // gone.
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(fileUrl.toLocalFile()).absolutePath());
    if (!QDesktopServices::openUrl(folder))
        Log::line(kTag, ("could not open the folder " + folder.toString(QUrl::FullyEncoded)).toStdString());
}

} // namespace

namespace FileReveal {

void reveal(const QUrl& fileUrl)
{
    if (!fileUrl.isLocalFile())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolder(fileUrl);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, kShowItems);
    // The arguments are a list of URIs and a startup id; full encoding turns a space into %20, as
    // a URI requires.
    call << QStringList{fileUrl.toString(QUrl::FullyEncoded)} << QString();
    // The watcher has no parent and must outlive this function, so its handler frees it. The URL
    // is captured by value for the same reason.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kTimeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [fileUrl](QDBusPendingCallWatcher* w) {
        // Deferred, because the watcher is still emitting the signal that runs this handler.
        w->deleteLater();
        const QDBusError error = w->error();
        if (!error.isValid())
            return;
        if (meansServiceMissing(error)) {
            openFolder(fileUrl);
            return;
        }
        Log::line(kTag, ("ShowItems failed: " + error.name() + ": " + error.message()).toStdString());
    });
}

} // namespace FileReveal
