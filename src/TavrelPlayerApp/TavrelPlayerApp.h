#pragma once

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
    // Before the QApplication exists: one OpenGL share group for the video
    // layer and the windows, and the OpenGL scene graph.
    static void prepareProcess();
    // Right after the QApplication exists.
    static void configureApplication(const char* version);
    // The C++ types the views use.
    static void registerQmlTypes();

    TavrelPlayerApp();
    ~TavrelPlayerApp();

    // When a player already runs for this user, hands it the file arguments
    // and returns true: this start has nothing more to do.
    static bool handOverToRunningPlayer(const QStringList& fileArguments);

    // Makes the video layer, builds the scenes and finishes launching, takes
    // open requests of later starts, and opens the file arguments; false when
    // the views do not load.
    bool start(const QStringList& fileArguments = {});

    AppDelegate* delegate() const { return m_delegate.get(); }
    QQuickWindow* playerWindow() const;
    QQuickWindow* settingsWindow() const;

private:
    std::unique_ptr<AppDelegate> m_delegate;
    std::unique_ptr<QQmlApplicationEngine> m_qml;
    std::unique_ptr<SingleInstance> m_singleInstance;
};
