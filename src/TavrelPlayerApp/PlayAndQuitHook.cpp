/*
 * Plays one file named by an environment variable and then ends the process, as a coroutine on the
 * GUI thread. The install step captures weak pointers to the delegate and the window, and the
 * coroutine loads the file, unpauses and polls the view's frame count.
 */
#include "TavrelPlayerApp/PlayAndQuitHook.h"

#include <QFile>
#include <chrono>

#include <QCoreApplication>
#include <QPointer>
#include <QQuickWindow>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include "Core/Engine/MPVDecoder.h"
#include "Core/Engine/MPVNames.h"
#include "Core/Renderer/MPVVideoView.h"
#include "Platform/Log.h"
#include "TavrelPlayerApp/TavrelPlayerApp.h"

namespace PlayAndQuitHook {

namespace {

constexpr const char* kTag = "PlayAndQuitHook";
constexpr quint64 kFramesToShow = 5;

QCoro::Task<> playAndQuit(QPointer<AppDelegate> delegate, QPointer<QQuickWindow> window, QString path)
{
    using namespace std::chrono_literals;
    MPVDecoder* decoder = delegate->engine()->decoder();
    try {
        co_await decoder->load(QFile::encodeName(path));
    } catch (const MPVError& error) {
        Log::line(kTag, error.what());
        QCoreApplication::exit(2);
        co_return;
    }
    decoder->setMPVFlag(mpvnames::kPause, false);
    // At most 200 waits of 50 ms, about ten seconds; after that the quit below runs even if five
    // frames were not reached.
    for (int i = 0; i < 200; ++i) {
        // Either object may be destroyed during a wait, so both are tested after each one.
        if (!delegate || !window)
            co_return;
        auto* view = window->findChild<MPVVideoView*>();
        if (view && view->framesShown() >= kFramesToShow)
            break;
        co_await QCoro::sleepFor(50ms);
    }
    Log::line(kTag, "quitting");
    QCoreApplication::quit();
}

} // namespace

void installIfRequested(TavrelPlayerApp& app)
{
    const QString path = qEnvironmentVariable(kVariable);
    if (path.isEmpty())
        return;
    QPointer<AppDelegate> delegate = app.delegate();
    QPointer<QQuickWindow> window = app.playerWindow();
    // Queued so that it runs inside the event loop: an exit() made before exec() has no effect.
    QMetaObject::invokeMethod(
        app.delegate(), [delegate, window, path] { playAndQuit(delegate, window, path); }, Qt::QueuedConnection);
}

} // namespace PlayAndQuitHook
