#include "UI/Player/PlayerViewModel.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <QWheelEvent>

#include "Core/Engine/PlaybackEngine.h"
#include "Features/Playlist/PlaylistManager.h"
#include "Platform/FileSystem.h"
#include "Platform/NativePath.h"
#include "Platform/PointerCursor.h"
#include "TavrelPlayerApp/AppDelegate.h"

namespace {

// Ctrl+1...5 of the digit row open these tabs.
struct TabKey
{
    int keyCode;
    PlayerViewModel::SidebarTab tab;
};
constexpr TabKey kTabKeys[] = {
    {18, PlayerViewModel::Playlist}, {19, PlayerViewModel::Filters}, {20, PlayerViewModel::Info},
    {21, PlayerViewModel::Bookmarks}, {23, PlayerViewModel::Tracks},
};

// The design's key numbers for the few keys this view takes, by physical key
// (X11 scan codes are evdev codes + 8), or by Qt's key where there is no scan code.
int virtualKeyCode(const QKeyEvent& event)
{
    switch (event.nativeScanCode()) {
    case 9: return 53;  // Escape
    case 10: return 18; // 1
    case 11: return 19;
    case 12: return 20;
    case 13: return 21;
    case 14: return 23; // 5
    case 0: break;
    default: return -1;
    }
    switch (event.key()) {
    case Qt::Key_Escape: return 53;
    case Qt::Key_1: return 18;
    case Qt::Key_2: return 19;
    case Qt::Key_3: return 20;
    case Qt::Key_4: return 21;
    case Qt::Key_5: return 23;
    default: return -1;
    }
}

// Ctrl alone, with no other modifier and Caps Lock off (X11's lock bit).
bool isCommandOnly(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers mods = event.modifiers() & ~Qt::KeypadModifier;
    const bool capsLock = (event.nativeModifiers() & 0x2) != 0;
    return mods == Qt::ControlModifier && !capsLock;
}

bool isFolder(const QUrl& url)
{
    return FileSystem::isDirectory(NativePath::fromUrl(url));
}

bool isSubtitle(const QUrl& url)
{
    const QString ext = NativePath::pathExtension(url.fileName()).toLower();
    return PlaylistManager::subtitleExtensions().contains(ext);
}

} // namespace

PlayerViewModel::PlayerViewModel(QObject* parent) : QObject(parent)
{
    m_controlsTimer.setSingleShot(true);
    m_controlsTimer.setInterval(kControlsTimeoutMs);
    connect(&m_controlsTimer, &QTimer::timeout, this, &PlayerViewModel::hideControlsAfterTimeout);
    m_clickTimer.setSingleShot(true);
    m_clickTimer.setInterval(kDoubleClickMs);
    connect(&m_clickTimer, &QTimer::timeout, this, &PlayerViewModel::singleClick);
}

PlayerViewModel::~PlayerViewModel()
{
    // No signals from here: the view that binds to them is going too.
    removeMonitors();
}

void PlayerViewModel::setEngine(PlaybackEngine* engine)
{
    if (m_engine == engine)
        return;
    m_engine = engine;
    Q_EMIT engineChanged();
}

void PlayerViewModel::setAppDelegate(AppDelegate* delegate)
{
    if (m_appDelegate == delegate)
        return;
    m_appDelegate = delegate;
    Q_EMIT appDelegateChanged();
}

void PlayerViewModel::setWindow(QWindow* window)
{
    if (m_window == window)
        return;
    m_window = window;
    Q_EMIT windowChanged();
}

void PlayerViewModel::setShowControls(bool show)
{
    if (m_showControls == show)
        return;
    m_showControls = show;
    Q_EMIT showControlsChanged();
}

void PlayerViewModel::setSidebarTab(int tab)
{
    if (tab < NoTab || tab > Tracks)
        tab = NoTab;
    if (m_sidebarTab == tab)
        return;
    m_sidebarTab = tab;
    Q_EMIT sidebarTabChanged();
}

void PlayerViewModel::setShowShortcutGuide(bool show)
{
    if (m_showShortcutGuide == show)
        return;
    m_showShortcutGuide = show;
    Q_EMIT showShortcutGuideChanged();
}

void PlayerViewModel::setTransitioningFullScreen(bool transitioning)
{
    if (m_isTransitioningFullScreen == transitioning)
        return;
    m_isTransitioningFullScreen = transitioning;
    Q_EMIT isTransitioningFullScreenChanged();
}

// --- appearing and going away ---

void PlayerViewModel::appear()
{
    if (m_appeared)
        return;
    m_appeared = true;
    m_mouseMonitor = EventMonitor::add(EventMonitor::PointerMoved,
                                       [this](QEvent* e, QWindow* w) { return handlePointer(e, w); });
    m_scrollMonitor = EventMonitor::add(EventMonitor::ScrollWheel,
                                        [this](QEvent* e, QWindow* w) { return handleScroll(e, w); });
    m_keyMonitor = EventMonitor::add(EventMonitor::KeyDown, [this](QEvent* e, QWindow* w) { return handleKey(e, w); });
    if (m_appDelegate) {
        m_fullScreenObservers = {
            connect(m_appDelegate, &AppDelegate::fullScreenTransitionStarted, this,
                    [this] { setTransitioningFullScreen(true); }),
            connect(m_appDelegate, &AppDelegate::fullScreenTransitionFinished, this,
                    [this] { setTransitioningFullScreen(false); }),
        };
    }
}

void PlayerViewModel::disappear()
{
    removeMonitors();
}

void PlayerViewModel::removeMonitors()
{
    if (!m_appeared)
        return;
    m_appeared = false;
    for (EventMonitor::Token* token : {&m_mouseMonitor, &m_scrollMonitor, &m_keyMonitor}) {
        if (*token)
            EventMonitor::remove(*token);
        *token = 0;
    }
    m_controlsTimer.stop();
    // A click waiting for its double-click window would otherwise act on a
    // view that is gone.
    m_clickTimer.stop();
    m_clickCount = 0;
    for (const QMetaObject::Connection& c : std::as_const(m_fullScreenObservers))
        disconnect(c);
    m_fullScreenObservers.clear();
}

// --- clicks and the auto-hide ---

void PlayerViewModel::resetControlsTimer()
{
    setShowControls(true);
    m_controlsTimer.stop();
    if (m_engine && m_engine->state().kind() == PlayerState::Kind::Playing)
        m_controlsTimer.start();
}

void PlayerViewModel::hideControlsAfterTimeout()
{
    setShowControls(false);
    PointerCursor::hideUntilMouseMoves();
}

void PlayerViewModel::handleTap()
{
    ++m_clickCount;
    if (m_clickCount == 1) {
        m_clickTimer.start();
        return;
    }
    m_clickTimer.stop();
    m_clickCount = 0;
    if (m_appDelegate && QGuiApplication::focusWindow())
        m_appDelegate->toggleFullScreen(QGuiApplication::focusWindow());
}

void PlayerViewModel::singleClick()
{
    setShowControls(!m_showControls);
    if (m_showControls) {
        resetControlsTimer();
    } else {
        m_controlsTimer.stop();
        PointerCursor::hideUntilMouseMoves();
    }
    m_clickCount = 0;
}

void PlayerViewModel::toggleInfoTab()
{
    setSidebarTab(m_sidebarTab == Info ? NoTab : Info);
}

void PlayerViewModel::toggleSidePanel()
{
    setSidebarTab(m_sidebarTab == NoTab ? Playlist : NoTab);
}

void PlayerViewModel::togglePlaylistTab()
{
    setSidebarTab(m_sidebarTab == Playlist ? NoTab : Playlist);
}

// --- the monitors ---

bool PlayerViewModel::handlePointer(QEvent*, QWindow*)
{
    QPointer<PlayerViewModel> self(this);
    QMetaObject::invokeMethod(this, [self] {
        if (self)
            self->resetControlsTimer();
    }, Qt::QueuedConnection);
    return false;
}

bool PlayerViewModel::handleScroll(QEvent* event, QWindow* window)
{
    if (!m_window || window != m_window)
        return false;
    auto* wheel = static_cast<QWheelEvent*>(event);
    if (m_sidebarTab != NoTab && wheel->position().x() > window->width() - kSidePanelWidth)
        return false; // the side panel scrolls its own lists there
    // The guide lies over the video: scrolling it must not change the volume.
    if (m_showShortcutGuide)
        return false;
    // A precise device reports points; a wheel reports notches of 120.
    const double delta = !wheel->pixelDelta().isNull() ? wheel->pixelDelta().y() : wheel->angleDelta().y() / 120.0;
    const float step = static_cast<float>(delta) * kVolumePerScrollUnit;
    QPointer<PlaybackEngine> engine = m_engine;
    QMetaObject::invokeMethod(this, [engine, step] {
        if (engine)
            engine->adjustVolume(step);
    }, Qt::QueuedConnection);
    return false;
}

bool PlayerViewModel::handleKey(QEvent* event, QWindow*)
{
    auto* key = static_cast<QKeyEvent*>(event);
    const bool act = event->type() == QEvent::KeyPress;
    const int code = virtualKeyCode(*key);
    if (code == kEscapeKeyCode) {
        if (m_showShortcutGuide) {
            if (act)
                setShowShortcutGuide(false);
            return true;
        }
        if (m_sidebarTab != NoTab) {
            if (act)
                setSidebarTab(NoTab);
            return true;
        }
    }
    if (!isCommandOnly(*key))
        return false;
    for (const TabKey& k : kTabKeys) {
        if (k.keyCode == code) {
            if (act)
                setSidebarTab(k.tab);
            return true;
        }
    }
    return false;
}

// --- dropped files ---

bool PlayerViewModel::handleDrop(const QList<QUrl>& urls)
{
    if (urls.isEmpty())
        return false;
    // Only local files are opened; anything else in the drop is skipped.
    QList<QUrl> local;
    for (const QUrl& url : urls) {
        if (url.isLocalFile())
            local << url;
    }
    QPointer<PlayerViewModel> self(this);
    QMetaObject::invokeMethod(this, [self, local] {
        if (self)
            self->openDropped(local);
    }, Qt::QueuedConnection);
    return true;
}

QCoro::Task<> PlayerViewModel::openDropped(QList<QUrl> collected)
{
    QPointer<PlayerViewModel> self(this);
    QPointer<PlaybackEngine> engine = m_engine;
    if (!engine || collected.isEmpty()) {
        Q_EMIT dropHandled();
        co_return;
    }
    QList<QUrl> subtitles, media;
    for (const QUrl& url : collected)
        (isSubtitle(url) ? subtitles : media) << url;

    QList<QUrl> targets = media;
    if (media.isEmpty()) {
        if (engine->state().isPlayingOrPaused()) {
            for (const QUrl& url : subtitles)
                co_await engine->addExternalSubtitle(url);
            if (self)
                Q_EMIT dropHandled();
            co_return;
        }
        targets = collected;
    }

    PlaylistManager* playlist = engine->playlist();
    if (targets.size() == 1) {
        const QUrl& only = targets.first();
        if (isFolder(only)) {
            playlist->clear();
            playlist->addFolder(only);
            if (const auto first = playlist->play(0))
                co_await engine->load(*first);
        } else {
            co_await engine->load(only);
        }
    } else {
        QList<QUrl> expanded;
        for (const QUrl& url : targets) {
            if (isFolder(url)) {
                PlaylistManager folder;
                folder.addFolder(url);
                for (const PlaylistItem& item : folder.items())
                    expanded << item.url;
            } else if (PlaylistManager::isVideoFile(url)) {
                expanded << url;
            }
        }
        if (!expanded.isEmpty()) {
            playlist->clear();
            for (const QUrl& url : expanded)
                playlist->add(url);
            if (const auto first = playlist->play(0))
                co_await engine->load(*first);
        }
    }
    if (!engine)
        co_return;
    // After the load: the subtitles go to the file that now plays.
    if (!media.isEmpty()) {
        for (const QUrl& url : subtitles) {
            co_await engine->addExternalSubtitle(url);
            if (!engine)
                co_return;
        }
    }
    if (self)
        Q_EMIT dropHandled();
}
