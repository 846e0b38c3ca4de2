#pragma once

#include <chrono>
#include <memory>

#include <QQmlApplicationEngine>

#include "Platform/SingleInstance.h"
#include "TavrelPlayerApp/AppDelegate.h"

class QQuickWindow;

// The application: its delegate (which owns the engine and the video layer)
// and its two scenes, the player window and the settings window, both
// showing that one engine.
class TavrelPlayerApp
{
public:
    // Before the QApplication exists: the OpenGL scene graph. (The share
    // group of the video layer and the windows is made by the layer, on its
    // own thread; see ShareContext.)
    static void prepareProcess();
    // Right after the QApplication exists.
    static void configureApplication(const char* version);
    // The C++ types the views use.
    static void registerQmlTypes();
    // Qt's threaded render loop steps its animations by one display refresh
    // for every frame it draws. Where swaps do not wait for the refresh (a CPU
    // rasterizer: Xvfb, virtual machines, remote displays) frames come faster
    // and every animation ends early; the basic loop advances them by the
    // clock instead, at the refresh rate. Takes effect before the first
    // window, when Qt picks its loop; a QSG_RENDER_LOOP of the user's stays.
    static void chooseRenderLoop(bool swapsWaitForRefresh);

    // With the session's single instance when this start has claimed it
    // already; without, `start()` listens itself.
    explicit TavrelPlayerApp(std::unique_ptr<SingleInstance> singleInstance = {});
    ~TavrelPlayerApp();

    // The file arguments as the bytes the process was given: file names on
    // Linux need not be UTF-8, which the QString arguments cannot hold.
    static QList<QByteArray> fileArguments(int argc, char** argv);

    // The file arguments as file URLs, relative paths taken from the working folder.
    static QList<QUrl> fileURLs(const QList<QByteArray>& fileArguments);

    // Makes the video layer, builds the scenes and finishes launching, takes
    // open requests of later starts, and opens the file arguments; false when
    // the views do not load.
    bool start(const QList<QByteArray>& fileArguments = {});

    // After the event loop: takes no more requests of later starts, takes the
    // views down and waits for mpv to close, at most `patience` once the
    // views are gone. False when mpv's core is still busy then; the rest of
    // the player must then stay as it is, for mpv's threads still reach it.
    bool stop(std::chrono::milliseconds patience);
    // How long a quit waits for mpv before the process ends without it.
    static constexpr std::chrono::milliseconds kMPVClosePatience{1000};

    AppDelegate* delegate() const { return m_delegate.get(); }
    QQuickWindow* playerWindow() const;
    // The settings window, built when first asked for (shown or not).
    QQuickWindow* settingsWindow() const;

private:
    std::unique_ptr<AppDelegate> m_delegate;
    std::unique_ptr<QQmlApplicationEngine> m_qml;
    std::unique_ptr<SingleInstance> m_singleInstance;
};
