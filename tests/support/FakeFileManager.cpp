/*
 * Claims the file manager's name on the session bus over a private connection and stores what
 * callers send to ShowItems.
 */
#include "support/FakeFileManager.h"

namespace testsupport {

namespace {
const QString kConnectionName = QStringLiteral("fake-file-manager");
const QString kService = QStringLiteral("org.freedesktop.FileManager1");
const QString kPath = QStringLiteral("/org/freedesktop/FileManager1");
} // namespace

FakeFileManager::FakeFileManager(bool answers)
    : m_connection(QDBusConnection::connectToBus(QDBusConnection::SessionBus, kConnectionName)), m_answers(answers)
{
    // The object goes up before the name, so whoever sees the name can already call it.
    m_registered = m_connection.isConnected() && m_connection.registerObject(kPath, this, QDBusConnection::ExportScriptableSlots)
                   && m_connection.registerService(kService);
}

FakeFileManager::~FakeFileManager()
{
    m_connection.unregisterService(kService);
    m_connection.unregisterObject(kPath);
    QDBusConnection::disconnectFromBus(kConnectionName);
}

void FakeFileManager::ShowItems(const QStringList& uris, const QString& startupId)
{
    m_requests.append({uris, startupId});
    // Stops Qt from replying by itself; no reply is sent later, so the caller keeps waiting.
    if (!m_answers)
        setDelayedReply(true);
}

} // namespace testsupport
