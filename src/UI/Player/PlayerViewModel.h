#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <qcoro/qcorotask.h>

#include "Platform/EventMonitor.h"

class AppDelegate;
class PlaybackEngine;

// The player view's own state and its input: which overlays show, the open
// side-panel tab, the shortcut guide, clicks, the auto-hide of the controls,
// the scroll wheel, Escape and Ctrl+1...5, and file drops. The QML view draws
// from it and forwards gestures to it. GUI thread only.
class PlayerViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(PlaybackEngine* engine READ engine WRITE setEngine NOTIFY engineChanged)
    Q_PROPERTY(AppDelegate* appDelegate READ appDelegate WRITE setAppDelegate NOTIFY appDelegateChanged)
    Q_PROPERTY(QWindow* window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(bool showControls READ showControls NOTIFY showControlsChanged)
    Q_PROPERTY(int sidebarTab READ sidebarTab WRITE setSidebarTab NOTIFY sidebarTabChanged)
    Q_PROPERTY(bool showShortcutGuide READ showShortcutGuide WRITE setShowShortcutGuide NOTIFY showShortcutGuideChanged)
    Q_PROPERTY(bool isTransitioningFullScreen READ isTransitioningFullScreen NOTIFY isTransitioningFullScreenChanged)

public:
    // The side panel's tabs, in their order; NoTab while the panel is closed.
    enum SidebarTab { NoTab = -1, Playlist, Filters, Info, Bookmarks, Tracks };
    Q_ENUM(SidebarTab)

    static constexpr int kDoubleClickMs = 250;
    static constexpr int kControlsTimeoutMs = 1500;
    static constexpr float kVolumePerScrollUnit = 0.01f;
    static constexpr double kSidePanelWidth = 280;

    explicit PlayerViewModel(QObject* parent = nullptr);
    ~PlayerViewModel() override;

    PlaybackEngine* engine() const { return m_engine; }
    void setEngine(PlaybackEngine* engine);
    AppDelegate* appDelegate() const { return m_appDelegate; }
    void setAppDelegate(AppDelegate* delegate);
    QWindow* window() const { return m_window; }
    void setWindow(QWindow* window);

    bool showControls() const { return m_showControls; }
    int sidebarTab() const { return m_sidebarTab; }
    void setSidebarTab(int tab);
    bool showShortcutGuide() const { return m_showShortcutGuide; }
    void setShowShortcutGuide(bool show);
    bool isTransitioningFullScreen() const { return m_isTransitioningFullScreen; }
    bool isAppeared() const { return m_appeared; }

    // The view came on screen / goes away: monitors, observers and timers.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void disappear();

    // A single click on the video or the image.
    Q_INVOKABLE void handleTap();
    // Shows the controls and, while playing, hides them again after 1.5 s.
    Q_INVOKABLE void resetControlsTimer();

    // The title button: the info tab, or closed when it is open.
    Q_INVOKABLE void toggleInfoTab();
    // The side-panel toggle: the playlist tab when closed, else closed.
    Q_INVOKABLE void toggleSidePanel();
    // The idle screen's Playlist button: the playlist tab, or closed when it is open.
    Q_INVOKABLE void togglePlaylistTab();
    // The idle screen's Open File: the Open panel; what it returns is opened.
    Q_INVOKABLE void openFile();

    // A key written with the modifier symbols ("⌘O") in the Linux key names ("Ctrl+O").
    Q_INVOKABLE static QString keyText(const QString& symbolText);

    // Files dropped on the window, in the drag's order. False for an empty
    // list; otherwise true at once, the opening happens after this returns.
    Q_INVOKABLE bool handleDrop(const QList<QUrl>& urls);

    // The physical keys 1...5 of the digit row, as the key-code layer numbers them.
    static constexpr int kEscapeKeyCode = 53;

Q_SIGNALS:
    void engineChanged();
    void appDelegateChanged();
    void windowChanged();
    void showControlsChanged();
    void sidebarTabChanged();
    void showShortcutGuideChanged();
    void isTransitioningFullScreenChanged();
    // The drop's opening has finished (for tests and nothing else to wait on).
    void dropHandled();

private:
    void setShowControls(bool show);
    void setTransitioningFullScreen(bool transitioning);
    void singleClick();
    void hideControlsAfterTimeout();
    bool handlePointer(QEvent* event, QWindow* window);
    bool handleScroll(QEvent* event, QWindow* window);
    bool handleKey(QEvent* event, QWindow* window);
    QCoro::Task<> openDropped(QList<QUrl> urls);
    void removeMonitors();

    QPointer<PlaybackEngine> m_engine;
    QPointer<AppDelegate> m_appDelegate;
    QPointer<QWindow> m_window;
    bool m_showControls = true;
    int m_sidebarTab = NoTab;
    bool m_showShortcutGuide = false;
    bool m_isTransitioningFullScreen = false;
    bool m_appeared = false;

    QTimer m_controlsTimer;
    QTimer m_clickTimer;
    int m_clickCount = 0;
    EventMonitor::Token m_mouseMonitor = 0;
    EventMonitor::Token m_scrollMonitor = 0;
    EventMonitor::Token m_keyMonitor = 0;
    QList<QMetaObject::Connection> m_fullScreenObservers;
};
