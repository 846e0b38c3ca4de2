#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QVariantAnimation>

#include "Core/Engine/PlaybackEngine.h"
#include "Core/Renderer/MPVVideoLayer.h"
#include "Infrastructure/SystemIntegration/TouchBarManager.h"
#include "TavrelPlayerApp/RecentFilesMenu.h"

#include <QWindow>

// The application's delegate and the player window's: it owns the one
// engine and the video layer that draws its decoder's video, dresses the main
// window when launching has finished, keeps the window's frame saved,
// animates full screen, and tears playback down when the application quits.
// GUI thread only.
class AppDelegate : public QObject
{
    Q_OBJECT
    Q_PROPERTY(PlaybackEngine* engine READ engine CONSTANT)
    Q_PROPERTY(RecentFilesMenu* recentFiles READ recentFiles CONSTANT)

public:
    static constexpr int kMinimumWidth = 480;
    static constexpr int kMinimumHeight = 270;
    static constexpr int kFullScreenAnimationMs = 500;
    static constexpr QRect kFallbackFrame{200, 200, 1280, 720};
    // Pointer distance from the window's border that resizes instead of moving.
    static constexpr int kResizeMargin = 6;

    AppDelegate();
    ~AppDelegate() override;

    PlaybackEngine* engine() const { return m_engine.get(); }
    RecentFilesMenu* recentFiles() const { return m_recentFiles.get(); }
    // Made when launching has finished; the bar is the main window's.
    TouchBarManager* touchBarManager() const { return m_touchBarManager.get(); }
    std::shared_ptr<TouchBar> touchBar() const { return m_touchBar; }

    // Makes the video layer and with it mpv's render context, once, before
    // any view exists: the views attach to it and may come and go, while the
    // render context lives until the application quits.
    void createVideoLayer(MPVVideoLayer::Start start = MPVVideoLayer::Start::Wait);
    // Waits for a layer started in the background to have its render context.
    void finishVideoLayer();
    MPVVideoLayer* videoLayer() const { return m_videoLayer.get(); }

    // Files handed to the application from outside (its arguments, a second
    // start): opened as the desktop's open requests are. Requests that arrive
    // before the video can be shown wait for it, in their order.
    void application(const QList<QUrl>& urls);
    QWindow* mainWindow() const { return m_mainWindow; }

    // Launch: the main window's set-up; teardown is tied to aboutToQuit.
    void applicationDidFinishLaunching(QWindow* mainWindow);
    // Removes the window observers and ends mpv: its events thread, then the
    // render context on its own GL thread, then the handle.
    void applicationWillTerminate();

    // "Open...": shows the Open panel and loads what the user chose: one file
    // directly, a folder or several items as the playlist.
    Q_INVOKABLE void openFile();

    // "Toggle Full Screen" for the given window, or the key window when none
    // is given; without either nothing happens.
    Q_INVOKABLE void toggleFullScreen(QWindow* window = nullptr);
    bool isAnimatingFullScreen() const;

    // Which borders a press at the point grabs: a combination of Qt::Edges.
    Q_INVOKABLE static int resizeEdgesAt(double x, double y, double width, double height);

    // The screen geometries, for checking a saved frame.
    static QList<QRectF> screenGeometries();

Q_SIGNALS:
    // A window begins to enter or leave full screen / has entered or left it.
    void fullScreenTransitionStarted();
    void fullScreenTransitionFinished();

private:
    void configureMainWindow(QWindow* window);
    void windowFrameDidChange(QWindow* window);
    void enterFullScreen(QWindow* window);
    void exitFullScreen(QWindow* window);
    void animateFrame(QWindow* window, const QRect& from, const QRect& to, std::function<void()> done);
    void windowWillEnterFullScreen(QWindow* window);
    void windowDidEnterFullScreen(QWindow* window);
    void windowWillExitFullScreen(QWindow* window);
    void windowDidExitFullScreen(QWindow* window);

    void openWhenVideoIsReady();

    std::unique_ptr<PlaybackEngine> m_engine;
    std::unique_ptr<RecentFilesMenu> m_recentFiles;
    std::unique_ptr<MPVVideoLayer> m_videoLayer; // goes before the engine and its decoder
    std::unique_ptr<TouchBarManager> m_touchBarManager;
    std::shared_ptr<TouchBar> m_touchBar;
    QList<QList<QUrl>> m_pendingOpenRequests;
    QPointer<QWindow> m_mainWindow;
    QList<QMetaObject::Connection> m_windowObservers;
    QMetaObject::Connection m_quitConnection;
    std::unique_ptr<QVariantAnimation> m_animation;
    bool m_terminated = false;
};
