#include "Platform/SingleInstance.h"

#include <optional>

#include <QDataStream>
#include <QDir>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>

#include "Platform/FileSystem.h"
#include "Platform/Log.h"
#include "Platform/NativePath.h"
#include "Platform/StandardFolders.h"

namespace {

constexpr quint32 kMagic = 0x54505632; // "TPV2"
// A request carries a list of file paths; anything larger is not one.
constexpr qint64 kMaxRequestBytes = 4 * 1024 * 1024;

constexpr const char* kTag = "SingleInstance";
// Starts take the lock only from the probe through the listen, so a longer
// wait means a start that hangs.
constexpr int kLockWaitMs = 10000;
constexpr int kConnectMs = 1000;
// A player that is still being built answers only once its event loop runs.
constexpr int kAnswerWaitMs = 30000;
constexpr int kClaimAttempts = 5;

// The paths of a request, or nothing when it is not one. The count is checked
// against the request's size before anything is allocated for it: each path
// takes at least its four length bytes.
std::optional<QList<QByteArray>> readRequest(const QByteArray& request)
{
    QDataStream in(request);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0;
    quint32 count = 0;
    in >> magic >> count;
    if (in.status() != QDataStream::Ok || magic != kMagic || count > static_cast<quint32>(request.size() / 4))
        return std::nullopt;
    QList<QByteArray> paths;
    paths.reserve(static_cast<qsizetype>(count));
    for (quint32 i = 0; i < count; ++i) {
        QByteArray path;
        in >> path;
        paths << path;
    }
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return std::nullopt;
    return paths;
}

} // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent)
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
}

SingleInstance::~SingleInstance()
{
    m_server.close();
}

QString SingleInstance::socketPath()
{
    // Never a shared folder: whoever made the name there first would receive
    // every path the user opens.
    const auto folder = StandardFolders::runtime();
    if (!folder)
        return {};
    return QDir(*folder).filePath(QStringLiteral("tavrelplayer.socket"));
}

bool SingleInstance::forwardToRunningInstance(const QList<QUrl>& urls, int timeoutMs)
{
    if (socketPath().isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    return deliver(socket, urls, timeoutMs) == Delivery::Taken;
}

SingleInstance::Delivery SingleInstance::deliver(QLocalSocket& socket, const QList<QUrl>& urls, int timeoutMs)
{
    QByteArray payload;
    {
        QDataStream out(&payload, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_4);
        QList<QByteArray> paths;
        for (const QUrl& url : urls) {
            if (url.isLocalFile())
                paths << NativePath::fromUrl(url);
        }
        out << kMagic << paths;
    }
    QByteArray frame;
    {
        QDataStream out(&frame, QIODevice::WriteOnly);
        out << static_cast<quint32>(payload.size());
    }
    frame += payload;
    socket.write(frame);
    // The running player answers with one byte once it has taken the request.
    const bool answered = socket.waitForBytesWritten(timeoutMs) && socket.waitForReadyRead(timeoutMs);
    if (answered && socket.read(1) == QByteArray(1, '\1'))
        return Delivery::Taken;
    return socket.state() == QLocalSocket::ConnectedState ? Delivery::Unanswered : Delivery::Lost;
}

SingleInstance::Claim SingleInstance::claim(const QList<QUrl>& urls)
{
    const QString path = socketPath();
    if (path.isEmpty()) {
        Log::line(kTag, "no private runtime folder: this player takes no files from later starts");
        return Claim::Listening;
    }
    for (int attempt = 0; attempt < kClaimAttempts; ++attempt) {
        QLocalSocket player;
        {
            // Held from the probe through the listen: of starts at the same
            // moment, exactly one finds nobody and listens.
            QLockFile lock(path + QStringLiteral(".lock"));
            if (!lock.tryLock(kLockWaitMs))
                Log::line(kTag, "another start holds the lock; going on without it");
            player.connectToServer(path);
            if (!player.waitForConnected(kConnectMs)) {
                // A dead player's leftover file answers nothing and is replaced.
                QLocalServer::removeServer(path);
                if (m_server.listen(path))
                    return Claim::Listening;
                Log::line(kTag, "cannot listen: " + m_server.errorString().toStdString());
                continue;
            }
        }
        // A player that is still starting answers once its event loop runs.
        switch (deliver(player, urls, kAnswerWaitMs)) {
        case Delivery::Taken:
            return Claim::HandedOver;
        case Delivery::Lost:
            continue; // it went away meanwhile; this start may be the player now
        case Delivery::Unanswered:
            Log::line(kTag, "the running player does not answer");
            return Claim::Failed;
        }
    }
    return Claim::Failed;
}

bool SingleInstance::listen()
{
    // A live player answers on the socket; a dead one's leftover file does not
    // and may be replaced (QLocalServer would otherwise take the path over).
    const QString path = socketPath();
    if (path.isEmpty())
        return false;
    QLockFile lock(path + QStringLiteral(".lock"));
    lock.tryLock(kLockWaitMs);
    QLocalSocket probe;
    probe.connectToServer(path);
    if (probe.waitForConnected(kConnectMs))
        return false;
    QLocalServer::removeServer(path);
    return m_server.listen(path);
}

void SingleInstance::close()
{
    // Closing removes the socket's file.
    m_server.close();
}

void SingleInstance::acceptConnection()
{
    while (QLocalSocket* raw = m_server.nextPendingConnection()) {
        QPointer<QLocalSocket> socket(raw);
        connect(raw, &QLocalSocket::disconnected, raw, &QObject::deleteLater);
        connect(raw, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket)
                return;
            if (socket->bytesAvailable() > kMaxRequestBytes + 4) {
                socket->abort();
                return;
            }
            const QByteArray data = socket->peek(socket->bytesAvailable());
            if (data.size() < 4)
                return;
            QDataStream lengthIn(data.left(4));
            quint32 length = 0;
            lengthIn >> length;
            if (length > kMaxRequestBytes) {
                socket->abort();
                return;
            }
            if (static_cast<quint32>(data.size() - 4) < length)
                return; // wait for the rest
            socket->read(4 + length);
            const std::optional<QList<QByteArray>> paths = readRequest(data.mid(4, length));
            if (!paths) {
                socket->abort();
                return;
            }
            socket->write(QByteArray(1, '\1'));
            socket->flush();
            QList<QUrl> urls;
            for (const QByteArray& path : *paths) {
                if (path.startsWith('/'))
                    urls << NativePath::toUrl(path);
            }
            Q_EMIT openRequested(urls);
        });
    }
}

QList<QUrl> SingleInstance::urlsFromArguments(const QList<QByteArray>& arguments, const QByteArray& workingDirectory)
{
    QList<QUrl> urls;
    for (const QByteArray& arg : arguments) {
        if (arg.isEmpty())
            continue;
        if (arg.toLower().startsWith("file:")) {
            // A URL's bytes beyond ASCII stand for themselves: escape them
            // before parsing, which would read them as UTF-8.
            QByteArray ascii;
            for (const char c : arg) {
                if (static_cast<unsigned char>(c) < 0x80)
                    ascii += c;
                else
                    ascii += '%' + QByteArray(1, c).toHex().toUpper();
            }
            const QUrl url = QUrl::fromEncoded(ascii);
            if (url.isValid() && url.isLocalFile())
                urls << NativePath::toUrl(NativePath::fromUrl(url));
            continue;
        }
        const QByteArray path = NativePath::absolutePath(arg, workingDirectory);
        // Anything else with a scheme ("http://...") is not a local file; a
        // path that merely contains a colon still is when it exists.
        const QUrl asUrl = QUrl::fromEncoded(arg, QUrl::StrictMode);
        const bool hasScheme = asUrl.isValid() && asUrl.scheme().size() > 1 && arg.contains("://");
        if (hasScheme && !FileSystem::exists(path))
            continue;
        urls << NativePath::toUrl(path);
    }
    return urls;
}
