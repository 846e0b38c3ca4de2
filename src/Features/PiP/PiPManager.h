#pragma once

#include <functional>
#include <memory>

#include <QPointer>

#include "Platform/PipWindowController.h"

class QWindow;

// Moves the live video view out of the player window into the
// picture-in-picture window and back, and connects that window's play, pause
// and stop buttons to the engine. GUI thread only.
class PiPManager : public PipWindowControllerDelegate
{
    Q_OBJECT
    Q_PROPERTY(bool isActive READ isActive NOTIFY isActiveChanged)
    Q_PROPERTY(bool isPossible READ isPossible NOTIFY isPossibleChanged)

public:
    PiPManager();
    ~PiPManager() override;

    bool isActive() const { return m_isActive; }
    bool isPossible() const { return m_isPossible; }
    // The registered video view (a Qt Quick item), held weakly.
    QObject* videoView() const { return m_videoView; }

    // Answers whether playback is running; installed by the engine.
    std::function<bool()> playbackStateProvider;
    // Toggles play and pause; installed by the engine.
    std::function<void()> onTogglePlayPause;

    // Called by the video view whenever it enters a window.
    void registerVideoView(QObject* view);
    Q_INVOKABLE void togglePiP();
    Q_INVOKABLE void enterPiP();
    Q_INVOKABLE void exitPiP();
    // The engine's play and pause reports.
    void updatePlayingState(bool playing);

    // The controller presenting the window while active.
    PipWindowController* pipController() const { return m_pipController; }

    // The window's calls; each leaves its work to a task that runs after it.
    bool pipShouldClose(PipWindowController* controller) override;
    void pipWillClose(PipWindowController* controller) override;
    void pipDidClose(PipWindowController* controller) override;
    void pipActionPlay(PipWindowController* controller) override;
    void pipActionPause(PipWindowController* controller) override;
    void pipActionStop(PipWindowController* controller) override;

Q_SIGNALS:
    void isActiveChanged();
    void isPossibleChanged();

private:
    void setActive(bool active);
    void doneExiting();
    void restoreVideoView();
    void applyReplacement(PipWindowController* controller);
    // Runs `work` after the current call, and only while `controller` is the
    // one presenting: a late notice of an earlier window changes nothing.
    void laterForCurrent(PipWindowController* controller, std::function<void()> work);

    bool m_isActive = false;
    bool m_isPossible = false;
    QPointer<QObject> m_videoView;
    QPointer<PipWindowController> m_pipController; // deletes itself once it has closed
    std::unique_ptr<PipHostController> m_pipVideo;
    QPointer<QObject> m_originalSuperview;
    QPointer<QWindow> m_originalWindow;
    // Where the view lay among its superview's items, to go back there.
    QPointer<QObject> m_originalNextSibling;
};
