#include "Platform/SingleInstance.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QStandardPaths>

namespace {

constexpr quint32 kMagic = 0x54505631; // "TPV1"
// A request carries a list of URLs; anything larger is not one.
constexpr qint64 kMaxRequestBytes = 4 * 1024 * 1024;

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
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return QDir(dir).filePath(QStringLiteral("tavrelplayer.socket"));
}

bool SingleInstance::forwardToRunningInstance(const QList<QUrl>& urls, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    QByteArray payload;
    {
        QDataStream out(&payload, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_4);
        out << kMagic << urls;
    }
    QByteArray frame;
    {
        QDataStream out(&frame, QIODevice::WriteOnly);
        out << static_cast<quint32>(payload.size());
    }
    frame += payload;
    socket.write(frame);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // The running player answers with one byte once it has taken the request.
    if (!socket.waitForReadyRead(timeoutMs))
        return false;
    return socket.read(1) == QByteArray(1, '\1');
}

bool SingleInstance::listen()
{
    // A live player answers on the socket; a dead one's leftover file does not
    // and may be replaced (QLocalServer would otherwise take the path over).
    const QString path = socketPath();
    // Two players starting at once must not both take the socket.
    QLockFile lock(path + QStringLiteral(".lock"));
    lock.tryLock(2000);
    QLocalSocket probe;
    probe.connectToServer(path);
    if (probe.waitForConnected(500))
        return false;
    QLocalServer::removeServer(path);
    return m_server.listen(path);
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
            QDataStream in(data.mid(4, length));
            in.setVersion(QDataStream::Qt_6_4);
            quint32 magic = 0;
            QList<QUrl> urls;
            in >> magic >> urls;
            if (in.status() != QDataStream::Ok || magic != kMagic) {
                socket->abort();
                return;
            }
            socket->write(QByteArray(1, '\1'));
            socket->flush();
            QList<QUrl> local;
            for (const QUrl& url : urls) {
                if (url.isLocalFile())
                    local << url;
            }
            Q_EMIT openRequested(local);
        });
    }
}

QList<QUrl> SingleInstance::urlsFromArguments(const QStringList& arguments, const QString& workingDirectory)
{
    QList<QUrl> urls;
    const QDir cwd(workingDirectory);
    for (const QString& arg : arguments) {
        if (arg.isEmpty())
            continue;
        if (arg.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
            const QUrl url(arg);
            if (url.isValid() && url.isLocalFile())
                urls << url;
            continue;
        }
        // Anything else with a scheme ("http://...") is not a local file; a
        // path that merely contains a colon still is when it exists.
        const QUrl asUrl(arg, QUrl::StrictMode);
        const bool hasScheme = asUrl.isValid() && asUrl.scheme().size() > 1 && arg.contains(QLatin1String("://"));
        if (hasScheme && !QFileInfo::exists(cwd.filePath(arg)))
            continue;
        urls << QUrl::fromLocalFile(QDir::cleanPath(cwd.absoluteFilePath(arg)));
    }
    return urls;
}
