/*
 * Asks the desktop over D-Bus to hold off idling and remembers how to undo it. create() tries the
 * screen saver service, then the portal if that service is missing, and files the answer in one
 * map under an identifier of its own. release() looks the identifier up and sends the undo call
 * that matches the kind of answer. The calls block the calling thread.
 */
#include "Platform/PowerAssertion.h"

#include <map>
#include <variant>

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QVariantMap>

#include "Platform/CFormat.h"
#include "Platform/SessionBus.h"

namespace {

constexpr auto kScreenSaverService = "org.freedesktop.ScreenSaver";
constexpr auto kScreenSaverPath = "/org/freedesktop/ScreenSaver";
constexpr auto kScreenSaverInterface = "org.freedesktop.ScreenSaver";
constexpr auto kPortalService = "org.freedesktop.portal.Desktop";
constexpr auto kPortalPath = "/org/freedesktop/portal/desktop";
constexpr auto kPortalInhibitInterface = "org.freedesktop.portal.Inhibit";
constexpr auto kPortalRequestInterface = "org.freedesktop.portal.Request";
constexpr uint kPortalIdleFlag = 8;

// What the desktop handed back for one assertion.
struct ScreenSaverCookie
{
    // The number Inhibit returned; UnInhibit needs the same one to find the inhibition.
    uint cookie = 0;
};
struct PortalRequest
{
    // The object path of the portal's request, on which Close is later called.
    QDBusObjectPath handle;
};
using Held = std::variant<ScreenSaverCookie, PortalRequest>;

std::map<uint32_t, Held>& heldAssertions()
{
    static std::map<uint32_t, Held> held;
    return held;
}

uint32_t nextAssertionID()
{
    static uint32_t last = 0;
    // Skips 0 when the counter wraps: after 4294967295 the first increment gives 0 and the second
    // 1.
    if (++last == 0)
        ++last;
    return last;
}

// The errors that say nothing answers at that name, path or interface, as
// opposed to a service that is there and failed or did not answer in time.
bool serviceIsMissing(const QDBusError& error)
{
    // Decides whether create() goes on to the portal. A timeout or an access error lands in the
    // default branch and ends the attempt.
    switch (error.type()) {
    case QDBusError::ServiceUnknown:
    case QDBusError::UnknownObject:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownMethod:
        return true;
    default:
        return false;
    }
}

QDBusMessage callWithTimeout(QDBusConnection& bus, const QDBusMessage& message)
{
    return bus.call(message, QDBus::Block, PowerAssertion::kCallTimeoutMs);
}

std::variant<Held, QDBusError> inhibitScreenSaver(QDBusConnection& bus, const QString& name)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(kScreenSaverService),
                                                       QLatin1String(kScreenSaverPath),
                                                       QLatin1String(kScreenSaverInterface), QStringLiteral("Inhibit"));
    call << QString::fromLatin1(PowerAssertion::kApplicationName) << name;
    // A reply of another type than uint also turns invalid here, with an error that does not count
    // as a missing service.
    const QDBusReply<uint> reply = callWithTimeout(bus, call);
    if (!reply.isValid())
        return reply.error();
    return Held{ScreenSaverCookie{reply.value()}};
}

std::optional<Held> inhibitThroughPortal(QDBusConnection& bus, const QString& name)
{
    // Gives each request its own token, tavrelplayer1, then tavrelplayer2, so that the handles of
    // assertions held together stay distinct.
    static unsigned tokenCounter = 0;
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(kPortalService), QLatin1String(kPortalPath),
                                                       QLatin1String(kPortalInhibitInterface),
                                                       QStringLiteral("Inhibit"));
    const QVariantMap options{
        {QStringLiteral("handle_token"), qcformat("tavrelplayer%u", ++tokenCounter)},
        {QStringLiteral("reason"), name},
    };
    // No parent window: the player's windows have no portal handle to give.
    call << QString() << kPortalIdleFlag << options;
    const QDBusReply<QDBusObjectPath> reply = callWithTimeout(bus, call);
    // An empty path counts as failure, since release() would have no object to close.
    if (!reply.isValid() || reply.value().path().isEmpty())
        return std::nullopt;
    return Held{PortalRequest{reply.value()}};
}

} // namespace

namespace PowerAssertion {

bool create(const QString& name, uint32_t* assertionID)
{
    auto bus = SessionBus::connection();
    if (!bus)
        return false;
    std::optional<Held> held;
    // Holds either the cookie or the error, and the error's type picks the next step. With both
    // services tried, the two calls wait at most 2 x 500 = 1000 ms.
    auto screenSaver = inhibitScreenSaver(*bus, name);
    if (auto* taken = std::get_if<Held>(&screenSaver))
        held = *taken;
    else if (serviceIsMissing(std::get<QDBusError>(screenSaver)))
        held = inhibitThroughPortal(*bus, name);
    if (!held)
        return false;
    // Drawn only after a service has accepted, so failed attempts use up no identifiers.
    const uint32_t id = nextAssertionID();
    heldAssertions().emplace(id, *held);
    *assertionID = id;
    return true;
}

void release(uint32_t assertionID)
{
    auto& held = heldAssertions();
    const auto found = held.find(assertionID);
    if (found == held.end())
        return;
    // Copied out because erasing destroys the entry. It is forgotten before the bus is asked, so a
    // second release of the same identifier does nothing, even if this call fails.
    const Held assertion = found->second;
    held.erase(found);
    auto bus = SessionBus::connection();
    if (!bus)
        return;
    QDBusMessage call;
    if (const auto* cookie = std::get_if<ScreenSaverCookie>(&assertion)) {
        call = QDBusMessage::createMethodCall(QLatin1String(kScreenSaverService), QLatin1String(kScreenSaverPath),
                                              QLatin1String(kScreenSaverInterface), QStringLiteral("UnInhibit"));
        call << cookie->cookie;
    } else {
        // The portal has no counterpart to UnInhibit: the request object itself is closed, at its
        // own path and without arguments.
        const auto& request = std::get<PortalRequest>(assertion);
        call = QDBusMessage::createMethodCall(QLatin1String(kPortalService), request.handle.path(),
                                              QLatin1String(kPortalRequestInterface), QStringLiteral("Close"));
    }
    callWithTimeout(*bus, call);
}

} // namespace PowerAssertion
