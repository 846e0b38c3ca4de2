/*
 * Links the session bus and the player in both directions. Property reads arrive at two adaptors,
 * pass to the service and are answered from the default Now Playing centre at that moment, while
 * method calls become commands dispatched on the shared command centre. In the other direction the
 * centre reports its changes to the service, which turns them into bus signals. The service itself
 * keeps little: a track counter, the values last announced and whether it owns the bus name. It
 * can be reached through instance() only after both the object path and the name were obtained.
 */
#include "Platform/MprisService.h"

#include <cmath>

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include "Platform/CFormat.h"
#include "Platform/Log.h"
#include "Platform/RemoteCommandCenter.h"
#include "Platform/SessionBus.h"

namespace {

// The service is a child of the application object and is deleted with it; the QPointer then turns
// null, so instance() does not return a dangling pointer.
QPointer<MprisService> g_service;

// Seconds as MPRIS microseconds; nothing for a time that is not one.
std::optional<qlonglong> microseconds(double seconds)
{
    // NaN and infinity have no integer value, so they are stopped before the conversion; 1.5
    // seconds becomes 1500000.
    if (!std::isfinite(seconds))
        return std::nullopt;
    return truncateToInt<qlonglong>(seconds * 1e6);
}

NowPlayingInfoCenter& center()
{
    return NowPlayingInfoCenter::defaultCenter();
}

} // namespace

// org.mpris.MediaPlayer2: what the player is; it neither quits nor raises on request.
class MprisRootAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)

public:
    explicit MprisRootAdaptor(MprisService* service) : QDBusAbstractAdaptor(service) {}

    bool canQuit() const { return false; }
    bool canRaise() const { return false; }
    bool hasTrackList() const { return false; }
    QString identity() const { return QStringLiteral("TavrelPlayer"); }
    QString desktopEntry() const { return QStringLiteral("tavrelplayer"); }
    QStringList supportedUriSchemes() const { return {}; }
    QStringList supportedMimeTypes() const { return {}; }

public Q_SLOTS:
    // Both calls belong to the interface and so must exist, but they do nothing, in line with
    // CanRaise and CanQuit being false.
    void Raise() {}
    void Quit() {}
};

// org.mpris.MediaPlayer2.Player: transport, position and the current media.
// There is no OpenUri: files are opened in the player.
class MprisPlayerAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ rate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(double MinimumRate READ minimumRate)
    Q_PROPERTY(double MaximumRate READ maximumRate)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
    Q_PROPERTY(bool CanPlay READ canPlay)
    Q_PROPERTY(bool CanPause READ canPause)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ canControl)

public:
    explicit MprisPlayerAdaptor(MprisService* service) : QDBusAbstractAdaptor(service), m_service(service)
    {
        // Passes the service's signal on to the adaptor's own Seeked, which Qt D-Bus sends out on
        // the bus because the object is registered with its adaptors exported.
        connect(service, &MprisService::seekedTo, this, &MprisPlayerAdaptor::Seeked);
    }

    QString playbackStatus() const { return m_service->playbackStatus(); }
    double rate() const { return m_service->rate(); }
    QVariantMap metadata() const { return m_service->metadata(); }
    double volume() const { return m_service->volume(); }
    qlonglong position() const { return m_service->position(); }
    double minimumRate() const { return MprisService::kMinimumRate; }
    double maximumRate() const { return MprisService::kMaximumRate; }
    bool canGoNext() const { return m_service->canGoNext(); }
    bool canGoPrevious() const { return m_service->canGoPrevious(); }
    bool canPlay() const { return true; }
    bool canPause() const { return true; }
    bool canSeek() const { return true; }
    bool canControl() const { return true; }

public Q_SLOTS:
    void Next() { m_service->next(); }
    void Previous() { m_service->previous(); }
    void Pause() { m_service->pause(); }
    void PlayPause() { m_service->playPause(); }
    // The player has no stop of its own: stopping pauses.
    void Stop() { m_service->pause(); }
    void Play() { m_service->play(); }
    void Seek(qlonglong offset) { m_service->seekBy(offset); }
    void SetPosition(const QDBusObjectPath& trackId, qlonglong position) { m_service->setPosition(trackId, position); }

Q_SIGNALS:
    void Seeked(qlonglong position);

private:
    // Not owned. The service is this adaptor's parent and deletes it, so the pointer stays valid
    // for the adaptor's life.
    MprisService* m_service;
};

MprisService::MprisService() : QObject(QCoreApplication::instance())
{
    // The adaptors attach themselves as children of the service: that is where ExportAdaptors
    // finds them, and the service deletes them with itself. They are created here so that they
    // exist before registerOnBus exports the object.
    new MprisRootAdaptor(this);
    new MprisPlayerAdaptor(this);
}

// The constructor of the default Now Playing centre calls this, so nothing on this path may call
// center(): that would enter the initialisation of the same static again.
void MprisService::publish()
{
    static bool attempted = false;
    // The first call uses up the single attempt whatever its outcome, so the application object
    // has to exist by then.
    if (std::exchange(attempted, true) || !QCoreApplication::instance())
        return;
    auto* service = new MprisService;
    if (!service->registerOnBus()) {
        delete service;
        return;
    }
    // Set last, so the centre never reports to a service whose registration failed.
    g_service = service;
}

MprisService* MprisService::instance()
{
    return g_service.data();
}

bool MprisService::registerOnBus()
{
    auto bus = SessionBus::connection();
    if (!bus)
        return false;
    // The object goes up before the name is requested, so a client that sees the name appear can
    // already read the interfaces.
    if (!bus->registerObject(QLatin1String(kObjectPath), this, QDBusConnection::ExportAdaptors)) {
        Log::line("MprisService", cformat("cannot register %s on the session bus", kObjectPath));
        return false;
    }
    // Asked without replacing the owner and without letting anyone replace us.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus->interface()->registerService(
        QLatin1String(kServiceName), QDBusConnectionInterface::DontQueueService,
        QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        Log::line("MprisService", cformat("%s is taken by another player: media controls are off", kServiceName));
        // Takes back the object registered above, since publish deletes the service after this
        // failure.
        bus->unregisterObject(QLatin1String(kObjectPath));
        return false;
    }
    m_ownsName = true;
    return true;
}

// --- from the Now Playing centre ---

void MprisService::infoDidChange(const std::optional<NowPlayingInfo>& previous,
                                 const std::optional<NowPlayingInfo>& current)
{
    // Media are told apart by title alone. The same title shown again after the centre was cleared
    // counts as new, because there is no previous info then.
    const bool newMedia = current && (!previous || previous->title != current->title);
    // Counted before metadata() is called below, because the track id in that map is built from
    // this number.
    if (newMedia)
        ++m_trackNumber;
    // Lengths are compared as microseconds, so two durations that are not finite compare equal;
    // compared as doubles, NaN would differ from itself and cause a signal on each update.
    const auto length = [](const std::optional<NowPlayingInfo>& info) {
        return info ? microseconds(info->playbackDuration) : std::nullopt;
    };
    // A change of elapsed time alone sends nothing. The has_value test covers a cleared centre
    // whose last length was already missing; metadata() is then an empty map.
    if (newMedia || length(previous) != length(current) || previous.has_value() != current.has_value())
        sendPropertiesChanged({{QStringLiteral("Metadata"), metadata()}});
}

void MprisService::playbackStateDidChange(NowPlayingPlaybackState previous, NowPlayingPlaybackState current)
{
    // The status is read back from the centre, which must have stored the new state before it
    // calls this.
    if (previous != current)
        sendPropertiesChanged({{QStringLiteral("PlaybackStatus"), playbackStatus()}});
}

void MprisService::seeked(double seconds)
{
    // A time that is not finite sends no signal, and a negative one is reported as 0.
    if (const auto at = microseconds(seconds))
        Q_EMIT seekedTo(std::max<qlonglong>(*at, 0));
}

void MprisService::sendPropertiesChanged(QVariantMap changed)
{
    // The values that change along with the media and the state ride on the
    // same signal when they differ from what it last said.
    const NowPlayingLiveState live = center().liveState();
    // Both skip flags come from one snapshot, so they belong to the same moment. If the rate goes
    // from 1.0 to 2.0 and the flags stay, just Rate is added to the map.
    Announced now{rate(), live.canGoNext, live.canGoPrevious};
    if (now.rate != m_announced.rate)
        changed.insert(QStringLiteral("Rate"), now.rate);
    if (now.canGoNext != m_announced.canGoNext)
        changed.insert(QStringLiteral("CanGoNext"), now.canGoNext);
    if (now.canGoPrevious != m_announced.canGoPrevious)
        changed.insert(QStringLiteral("CanGoPrevious"), now.canGoPrevious);
    m_announced = now;

    auto bus = SessionBus::connection();
    if (!m_ownsName || !bus)
        return;
    QDBusMessage signal = QDBusMessage::createSignal(
        QLatin1String(kObjectPath), QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
    // The signal's signature is fixed: interface name, changed values, then names of properties
    // that changed without a value. The last list is empty because the values are sent along, but
    // it must still be there.
    signal << QString::fromLatin1(kPlayerInterface) << changed << QStringList();
    bus->send(signal);
}

// --- what the interfaces read ---

QString MprisService::playbackStatus() const
{
    switch (center().playbackState()) {
    case NowPlayingPlaybackState::playing:
        return QStringLiteral("Playing");
    case NowPlayingPlaybackState::paused:
        return QStringLiteral("Paused");
    case NowPlayingPlaybackState::unknown:
        break;
    }
    // Reached for the unknown state, since MPRIS has just three statuses.
    return QStringLiteral("Stopped");
}

QDBusObjectPath MprisService::trackId() const
{
    // Without media the id is the NoTrack path that MPRIS reserves; the third media shown gets the
    // prefix followed by 3. The id stays the same while the title does.
    if (!center().nowPlayingInfo() || m_trackNumber == 0)
        return QDBusObjectPath(QLatin1String(kNoTrackPath));
    return QDBusObjectPath(QLatin1String(kTrackPathPrefix) + QString::number(m_trackNumber));
}

QVariantMap MprisService::metadata() const
{
    const auto& info = center().nowPlayingInfo();
    if (!info)
        return {};
    // The id is stored as an object path, not as text, so that it travels with the D-Bus type that
    // clients expect.
    QVariantMap map{
        {QStringLiteral("mpris:trackid"), QVariant::fromValue(trackId())},
        {QStringLiteral("xesam:title"), info->title},
    };
    // A zero, negative or non-finite duration leaves the entry out instead of announcing a false
    // length.
    if (const auto length = microseconds(info->playbackDuration); length && *length > 0)
        map.insert(QStringLiteral("mpris:length"), *length);
    return map;
}

double MprisService::rate() const
{
    const auto& info = center().nowPlayingInfo();
    // With no media, or a rate that is not finite, the normal rate is reported, which is also what
    // m_announced starts with.
    return info && std::isfinite(info->playbackRate) ? double(info->playbackRate) : 1.0;
}

double MprisService::volume() const
{
    return center().liveState().volume;
}

qlonglong MprisService::position() const
{
    // Clients never get a negative position: a non-finite one becomes 0 through value_or, one
    // below zero through max.
    return std::max<qlonglong>(microseconds(center().liveState().position).value_or(0), 0);
}

bool MprisService::canGoNext() const
{
    return center().liveState().canGoNext;
}

bool MprisService::canGoPrevious() const
{
    return center().liveState().canGoPrevious;
}

// --- the controls' calls ---

void MprisService::play()
{
    RemoteCommandCenter::shared().playCommand().dispatch(RemoteCommandEvent{});
}

void MprisService::pause()
{
    RemoteCommandCenter::shared().pauseCommand().dispatch(RemoteCommandEvent{});
}

void MprisService::playPause()
{
    RemoteCommandCenter::shared().togglePlayPauseCommand().dispatch(RemoteCommandEvent{});
}

void MprisService::next()
{
    RemoteCommandCenter::shared().nextTrackCommand().dispatch(RemoteCommandEvent{});
}

void MprisService::previous()
{
    RemoteCommandCenter::shared().previousTrackCommand().dispatch(RemoteCommandEvent{});
}

// Takes an absolute position in seconds and sends no Seeked itself; that signal goes out when the
// centre reports the jump through seeked().
void MprisService::changePlaybackPosition(double seconds)
{
    RemoteCommandCenter::shared().changePlaybackPositionCommand().dispatch(
        ChangePlaybackPositionCommandEvent(seconds));
}

void MprisService::seekBy(qlonglong offsetMicroseconds)
{
    // A seek before the start goes to the start; one past the end goes on
    // to the next media, as the MPRIS interface asks.
    const double target = center().liveState().position + double(offsetMicroseconds) / 1e6;
    // At 100 s of 120 s, an offset of 30000000 gives 130 and moves on to the next media; at 10 s,
    // an offset of -15000000 gives -5, which becomes 0. Without a positive duration there is no
    // upper limit.
    const auto& info = center().nowPlayingInfo();
    if (info && info->playbackDuration > 0 && target > info->playbackDuration) {
        next();
        return;
    }
    changePlaybackPosition(std::max(target, 0.0));
}

// A client may still hold the id of earlier media; the mismatch drops its call, so the new media
// does not jump to a position meant for the old.
void MprisService::setPosition(const QDBusObjectPath& track, qlonglong positionMicroseconds)
{
    // Only for the media shown, and only inside it.
    if (track != trackId() || track.path() == QLatin1String(kNoTrackPath) || positionMicroseconds < 0)
        return;
    // Unlike seekBy, a position past the end is ignored and does not skip ahead. For 120 s,
    // 120000000 is accepted and 120000001 is not.
    const auto& info = center().nowPlayingInfo();
    if (info && info->playbackDuration > 0) {
        if (const auto length = microseconds(info->playbackDuration); length && positionMicroseconds > *length)
            return;
    }
    changePlaybackPosition(double(positionMicroseconds) / 1e6);
}

#include "MprisService.moc"
