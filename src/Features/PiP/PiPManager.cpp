/*
 * Entering picture-in-picture notes where the video view sits, gives the view to a host controller
 * and presents that through a new window controller; leaving puts the view back by those notes.
 * exitPiP() dismisses the window itself, while a close begun by the window arrives as
 * pipDidClose(), and both end in doneExiting().
 */
#include "Features/PiP/PiPManager.h"

#include <QWindow>

PiPManager::PiPManager() = default;

PiPManager::~PiPManager()
{
    // The view goes back before the window it is in goes away.
    if (m_isActive)
        restoreVideoView();
    // The weak pointer is null when the controller has already deleted itself, and deleting null
    // does nothing.
    delete m_pipController.data();
}

void PiPManager::setActive(bool active)
{
    if (m_isActive == active)
        return;
    m_isActive = active;
    Q_EMIT isActiveChanged();
}

void PiPManager::registerVideoView(QObject* view)
{
    m_videoView = view;
    if (!m_isPossible) {
        m_isPossible = true;
        Q_EMIT isPossibleChanged();
    }
}

void PiPManager::togglePiP()
{
    if (m_isActive)
        exitPiP();
    else
        enterPiP();
}

void PiPManager::enterPiP()
{
    if (!m_videoView || m_isActive)
        return;
    // Noted before the view moves, since afterwards these calls would describe its place in the
    // other window.
    m_originalSuperview = PipView::superview(m_videoView);
    m_originalWindow = PipView::window(m_videoView);
    m_originalNextSibling = PipView::nextSibling(m_videoView);

    auto* controller = new PipWindowController;
    controller->setDelegate(this);
    m_pipController = controller;

    m_pipVideo = std::make_unique<PipHostController>();
    m_pipVideo->setView(m_videoView);

    if (const QSizeF bounds = PipView::boundsSize(m_videoView); bounds.width() > 0 && bounds.height() > 0)
        controller->setAspectRatio(bounds);
    controller->setPlaying(playbackStateProvider ? playbackStateProvider() : false);
    controller->presentAsPictureInPicture(m_pipVideo.get());
    setActive(true);
}

void PiPManager::exitPiP()
{
    if (!m_isActive || !m_pipController || !m_pipVideo)
        return;
    // Has to come before doneExiting(), which clears m_originalWindow.
    applyReplacement(m_pipController);
    m_pipController->dismiss(m_pipVideo.get());
    // Does not wait for pipDidClose(): m_pipController is cleared here, so the queued work of that
    // notice no longer matches and is dropped.
    doneExiting();
}

// The view goes back first, because restoreVideoView() reads the noted places cleared below. The
// signal comes last, when listeners find everything reset.
void PiPManager::doneExiting()
{
    restoreVideoView();
    m_pipController = nullptr;
    m_pipVideo.reset();
    m_originalSuperview = nullptr;
    m_originalWindow = nullptr;
    m_originalNextSibling = nullptr;
    setActive(false);
}

void PiPManager::restoreVideoView()
{
    if (!m_videoView || !m_originalSuperview)
        return;
    PipView::addFillingSubview(m_originalSuperview, m_videoView, m_originalNextSibling);
}

void PiPManager::updatePlayingState(bool playing)
{
    if (m_pipController)
        m_pipController->setPlaying(playing);
}

void PiPManager::applyReplacement(PipWindowController* controller)
{
    if (!controller || !m_originalWindow)
        return;
    controller->setReplacementWindow(m_originalWindow);
    controller->setReplacementRect(PipView::contentFrame(m_originalWindow));
}

void PiPManager::laterForCurrent(PipWindowController* controller, std::function<void()> work)
{
    // If the controller is deleted before the task runs, `from` is null and the raw pointer
    // captured in `work` is never used.
    QPointer<PipWindowController> from(controller);
    QMetaObject::invokeMethod(this, [this, from, work = std::move(work)] {
        if (from && from == m_pipController)
            work();
    }, Qt::QueuedConnection);
}

// --- the window's calls ---

bool PiPManager::pipShouldClose(PipWindowController* controller)
{
    // The close is allowed at once; the replacement window and rectangle are set only after this
    // call has returned.
    laterForCurrent(controller, [this, controller] { applyReplacement(controller); });
    return true;
}

void PiPManager::pipWillClose(PipWindowController* controller)
{
    laterForCurrent(controller, [this, controller] { applyReplacement(controller); });
}

void PiPManager::pipDidClose(PipWindowController* controller)
{
    laterForCurrent(controller, [this] { doneExiting(); });
}

void PiPManager::pipActionPlay(PipWindowController* controller)
{
    laterForCurrent(controller, [this] {
        if (onTogglePlayPause)
            onTogglePlayPause();
        // Tested again because the callback just run may have ended the presentation.
        if (m_pipController)
            m_pipController->setPlaying(true);
    });
}

void PiPManager::pipActionPause(PipWindowController* controller)
{
    laterForCurrent(controller, [this] {
        if (onTogglePlayPause)
            onTogglePlayPause();
        if (m_pipController)
            m_pipController->setPlaying(false);
    });
}

void PiPManager::pipActionStop(PipWindowController* controller)
{
    laterForCurrent(controller, [this] {
        if (onTogglePlayPause)
            onTogglePlayPause();
    });
}
