#include "TavrelPlayerApp/AppDelegate.h"

#include <QCoreApplication>
#include <QEasingCurve>
#include <QGuiApplication>
#include <QQuickGraphicsConfiguration>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QWindow>

#include "Core/Engine/MPVDecoder.h"
#include "Core/Model/WindowState.h"
#include "Platform/WindowSystem.h"

namespace {

QRectF toRectF(const QRect& r)
{
    return QRectF(r);
}

// Ease in, ease out: the cubic Bezier (0.42, 0) (0.58, 1).
QEasingCurve easeInEaseOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}

} // namespace

AppDelegate::AppDelegate()
    : m_engine(std::make_unique<PlaybackEngine>()),
      m_recentFiles(std::make_unique<RecentFilesMenu>(m_engine.get()))
{
    connect(m_engine->decoder(), &MPVDecoder::renderContextReady, this, &AppDelegate::openWhenVideoIsReady,
            Qt::QueuedConnection);
}

AppDelegate::~AppDelegate()
{
    applicationWillTerminate();
}

void AppDelegate::createVideoLayer(MPVVideoLayer::Start start)
{
    if (m_videoLayer || m_terminated)
        return;
    m_videoLayer = std::make_unique<MPVVideoLayer>(m_engine->decoder(), nullptr, start);
    // Connected before any view: the position is updated first, in the turn
    // that also brings the frame to the views.
    connect(m_videoLayer.get(), &MPVVideoLayer::frameReady, m_engine.get(), &PlaybackEngine::videoFrameShown,
            Qt::QueuedConnection);
}

void AppDelegate::finishVideoLayer()
{
    if (m_videoLayer)
        m_videoLayer->finishStart();
}

void AppDelegate::applicationDidFinishLaunching(QWindow* mainWindow)
{
    m_touchBarManager = std::make_unique<TouchBarManager>(m_engine.get());
    configureMainWindow(mainWindow);

    // The player's keys, from now on.
    KeyBindingManager* keys = m_engine->keyBindings();
    keys->setEngine(m_engine.get());
    keys->setMainWindow(mainWindow, [this] { toggleFullScreen(nullptr); });
    keys->start();
    if (!m_quitConnection)
        m_quitConnection = connect(qApp, &QCoreApplication::aboutToQuit, this, &AppDelegate::applicationWillTerminate);
}

void AppDelegate::configureMainWindow(QWindow* window)
{
    if (!window)
        return;
    m_mainWindow = window;

    window->setFlag(Qt::FramelessWindowHint, true);
    if (auto* quick = qobject_cast<QQuickWindow*>(window)) {
        quick->setColor(Qt::black);
        // The scene is flat and the video covers it; testing depth for every
        // pixel of the video costs more than the little it would spare. Set
        // before the window is first exposed, when its scene graph starts.
        QQuickGraphicsConfiguration graphics = quick->graphicsConfiguration();
        graphics.setDepthBufferFor2D(false);
        quick->setGraphicsConfiguration(graphics);
    }
    window->setMinimumSize(QSize(kMinimumWidth, kMinimumHeight));

    if (const auto frame = m_engine->windowState()->loadSavedFrame(screenGeometries()))
        window->setGeometry(frame->toRect());
    // The scene takes the window's size when the window system reports it,
    // just before the first frame; taken now, the views are laid out and the
    // video is drawn at its size by the time that frame is.
    if (auto* quick = qobject_cast<QQuickWindow*>(window))
        quick->contentItem()->setSize(window->size());

    m_touchBar = m_touchBarManager->makeTouchBar();

    // Each observer saves the frame of the window it observes.
    QPointer<QWindow> observed = window;
    auto save = [this, observed] {
        if (observed)
            windowFrameDidChange(observed);
    };
    m_windowObservers.append(connect(window, &QWindow::xChanged, this, save));
    m_windowObservers.append(connect(window, &QWindow::yChanged, this, save));
    m_windowObservers.append(connect(window, &QWindow::widthChanged, this, save));
    m_windowObservers.append(connect(window, &QWindow::heightChanged, this, save));
}

void AppDelegate::windowFrameDidChange(QWindow* window)
{
    WindowState* state = m_engine->windowState();
    if (state->isFullscreen())
        return;
    state->saveFrame(toRectF(window->geometry()));
}

void AppDelegate::applicationWillTerminate()
{
    if (m_terminated)
        return;
    m_terminated = true;
    if (m_touchBarManager)
        m_touchBarManager->stopSyncTimer();
    for (const QMetaObject::Connection& c : std::as_const(m_windowObservers))
        disconnect(c);
    m_windowObservers.clear();
    if (m_animation)
        m_animation->stop();
    // mpv closes on a thread of its own while the views are taken down; the
    // video layer waits for it before it goes.
    if (MPVDecoder* decoder = m_engine->decoder())
        decoder->beginShutdown();
}

void AppDelegate::openFile()
{
    m_engine->openFile();
}

void AppDelegate::application(const QList<QUrl>& urls)
{
    if (m_mainWindow) {
        m_mainWindow->raise();
        m_mainWindow->requestActivate();
    }
    MPVDecoder* decoder = m_engine->decoder();
    // Without a render context mpv cannot show video yet; without a handle it
    // never will, and the load reports that itself.
    if (decoder->mpv() && !decoder->renderContext()) {
        m_pendingOpenRequests.append(urls);
        return;
    }
    m_engine->openRequestedItems(urls);
}

void AppDelegate::openWhenVideoIsReady()
{
    const QList<QList<QUrl>> pending = std::exchange(m_pendingOpenRequests, {});
    for (const QList<QUrl>& urls : pending)
        m_engine->openRequestedItems(urls);
}

QList<QRectF> AppDelegate::screenGeometries()
{
    QList<QRectF> geometries;
    for (QScreen* screen : QGuiApplication::screens())
        geometries.append(toRectF(screen->geometry()));
    return geometries;
}

int AppDelegate::resizeEdgesAt(double x, double y, double width, double height)
{
    int edges = 0;
    if (x < kResizeMargin)
        edges |= Qt::LeftEdge;
    else if (x >= width - kResizeMargin)
        edges |= Qt::RightEdge;
    if (y < kResizeMargin)
        edges |= Qt::TopEdge;
    else if (y >= height - kResizeMargin)
        edges |= Qt::BottomEdge;
    return edges;
}

bool AppDelegate::isAnimatingFullScreen() const
{
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
}

void AppDelegate::toggleFullScreen(QWindow* window)
{
    if (!window)
        window = QGuiApplication::focusWindow();
    if (!window)
        return;
    if (window != m_mainWindow) {
        // Other windows use the window system's own full screen.
        if (window->visibility() == QWindow::FullScreen)
            window->showNormal();
        else
            window->showFullScreen();
        return;
    }
    if (isAnimatingFullScreen())
        return;
    if (m_engine->windowState()->isFullscreen())
        exitFullScreen(window);
    else
        enterFullScreen(window);
}

void AppDelegate::enterFullScreen(QWindow* window)
{
    windowWillEnterFullScreen(window);
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (WindowSystem::isWayland() || !screen) {
        // Wayland does not let a client place its window: no animation there.
        window->showFullScreen();
        windowDidEnterFullScreen(window);
        return;
    }
    // The whole screen, including the areas of panels and docks.
    animateFrame(window, window->geometry(), screen->geometry(), [this, window] {
        window->showFullScreen();
        windowDidEnterFullScreen(window);
    });
}

void AppDelegate::exitFullScreen(QWindow* window)
{
    windowWillExitFullScreen(window);
    WindowState* state = m_engine->windowState();
    QRect target = kFallbackFrame;
    if (state->priorWindowedFrame())
        target = state->priorWindowedFrame()->toRect();
    else if (const auto saved = state->loadSavedFrame(screenGeometries()))
        target = saved->toRect();

    const QRect from = window->geometry();
    window->showNormal();
    if (WindowSystem::isWayland()) {
        window->resize(target.size());
        windowDidExitFullScreen(window);
        return;
    }
    window->setGeometry(from);
    animateFrame(window, from, target, [this, window] { windowDidExitFullScreen(window); });
}

void AppDelegate::animateFrame(QWindow* window, const QRect& from, const QRect& to, std::function<void()> done)
{
    m_animation = std::make_unique<QVariantAnimation>();
    m_animation->setDuration(kFullScreenAnimationMs);
    m_animation->setEasingCurve(easeInEaseOut());
    m_animation->setStartValue(from);
    m_animation->setEndValue(to);
    QPointer<QWindow> target = window;
    connect(m_animation.get(), &QVariantAnimation::valueChanged, this, [target](const QVariant& value) {
        if (target)
            target->setGeometry(value.toRect());
    });
    connect(m_animation.get(), &QAbstractAnimation::finished, this, [target, to, done = std::move(done)] {
        if (!target)
            return;
        target->setGeometry(to);
        done();
    });
    m_animation->start();
}

void AppDelegate::windowWillEnterFullScreen(QWindow* window)
{
    WindowState* state = m_engine->windowState();
    if (window)
        state->setPriorWindowedFrame(toRectF(window->geometry()));
    state->setFullscreen(true);
    Q_EMIT fullScreenTransitionStarted();
}

void AppDelegate::windowDidEnterFullScreen(QWindow*)
{
    Q_EMIT fullScreenTransitionFinished();
}

void AppDelegate::windowWillExitFullScreen(QWindow*)
{
    Q_EMIT fullScreenTransitionStarted();
}

void AppDelegate::windowDidExitFullScreen(QWindow*)
{
    m_engine->windowState()->setFullscreen(false);
    Q_EMIT fullScreenTransitionFinished();
}
