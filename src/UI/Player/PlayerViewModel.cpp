/*
 * Turns pointer moves, wheel steps, keys, clicks and dropped files into overlay state and engine
 * calls. Between appear and disappear three event monitors feed the handlers. The engine and the
 * app delegate have to be set before appear, which starts the key bindings and connects the
 * full-screen signals. Two single-shot timers share the visibility of the controls: one hides them
 * during playback, the other waits to see whether a click becomes a double click. Volume steps and
 * drops are queued, so they run after their handler has returned.
 */
#include "UI/Player/PlayerViewModel.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <QWheelEvent>

#include "Core/Engine/PlaybackEngine.h"
#include "Features/Playlist/PlaylistManager.h"
#include "Infrastructure/KeyBinding/KeyBindingManager.h"
#include "Platform/FileSystem.h"
#include "Platform/KeyCodes.h"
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
// The codes are not consecutive (21 is followed by 23), so the tab is looked up here and not
// computed from the key code.
constexpr TabKey kTabKeys[] = {
    {18, PlayerViewModel::Playlist}, {19, PlayerViewModel::Filters}, {20, PlayerViewModel::Info},
    {21, PlayerViewModel::Bookmarks}, {23, PlayerViewModel::Tracks},
};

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
    // An out-of-range number closes the panel. It is replaced before the comparison, so 7 while
    // the panel is already closed becomes -1 and emits nothing.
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
    // A second appear without a disappear between would add the monitors twice and lose the first
    // tokens, which removeMonitors needs.
    if (m_appeared)
        return;
    m_appeared = true;
    if (m_engine) {
        m_engine->keyBindings()->setEngine(m_engine);
        m_engine->keyBindings()->start();
    }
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
    if (m_engine)
        m_engine->keyBindings()->stop();
    // The callbacks hold a bare this, so they must be removed before the object is destroyed.
    for (EventMonitor::Token* token : {&m_mouseMonitor, &m_scrollMonitor, &m_keyMonitor}) {
        if (*token)
            EventMonitor::remove(*token);
        *token = 0;
    }
    m_controlsTimer.stop();
    // A click waiting for its double-click window would otherwise act on a
    // view that is gone.
    m_clickTimer.stop();
    // With a count of 1 left over, the first tap after the next appear would pass for the second
    // of a double click.
    m_clickCount = 0;
    for (const QMetaObject::Connection& c : std::as_const(m_fullScreenObservers))
        disconnect(c);
    m_fullScreenObservers.clear();
}

// --- clicks and the auto-hide ---

void PlayerViewModel::resetControlsTimer()
{
    setShowControls(true);
    // Stopped before the state is looked at: outside Playing it is not started again, so a timeout
    // left from earlier playback cannot hide the controls.
    m_controlsTimer.stop();
    if (m_engine && m_engine->state().kind() == PlayerState::Kind::Playing)
        m_controlsTimer.start();
}

void PlayerViewModel::hideControlsAfterTimeout()
{
    setShowControls(false);
    PointerCursor::hideUntilMouseMoves();
}

// The first tap only starts the 250 ms timer. If no second tap comes, singleClick runs; a second
// one in time stops the timer, so a double click toggles full screen without also toggling the
// controls.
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
    // Showing goes through resetControlsTimer to get the auto-hide, while hiding has to stop a
    // running timer itself.
    if (m_showControls) {
        resetControlsTimer();
    } else {
        m_controlsTimer.stop();
        PointerCursor::hideUntilMouseMoves();
    }
    m_clickCount = 0;
}

QString PlayerViewModel::keyText(const QString& symbolText)
{
    return KeyCodes::linuxKeyText(symbolText);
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

void PlayerViewModel::openFile()
{
    // The panel's answer arrives after this returns; the engine opens it then.
    if (m_engine)
        m_engine->openFile();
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
    // One wheel notch gives 1.0 and so a step of 0.01; a pixel delta of 15 gives 0.15. The sign is
    // kept, so the scroll direction decides between louder and quieter.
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
    // Event types other than a press get the same answer but change nothing, so a keystroke
    // delivered in two forms acts once.
    const bool act = event->type() == QEvent::KeyPress;
    // A key without a code becomes -1, which equals neither Escape's code nor one in kTabKeys, so
    // it ends in false.
    const int code = KeyCodes::virtualKeyCode(*key).value_or(-1);
    if (code == kEscapeKeyCode) {
        // Escape closes one layer at a time, the guide before the side panel. With neither open it
        // is not claimed here.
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
    // The masked modifiers must equal Command exactly: a further modifier within the mask, held
    // with a digit, leaves the key unclaimed.
    if ((KeyCodes::modifierFlags(*key) & KeyBindingManager::kMatchedModifiers) != KeyCodes::kCommand)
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
    // Queued even when no local file was found: openDropped then gets an empty list and just emits
    // dropHandled.
    QMetaObject::invokeMethod(this, [self, local] {
        if (self)
            self->openDropped(local);
    }, Qt::QueuedConnection);
    return true;
}

// The list is taken by value because the coroutine outlives the queued lambda that calls it; a
// reference would dangle after the first suspension.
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
        // Subtitles alone are added to the file that is open. With nothing playing or paused they
        // become the targets themselves and take the same path as media.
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
    // A lone file goes straight to load, without the isVideoFile test and without clearing the
    // playlist here. A lone folder replaces the playlist, and its first item is loaded.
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
        // Folders are expanded in place, which keeps the drop order: a folder giving a and b, then
        // a video c, ends up as a, b, c. The live playlist is cleared only once this list has
        // something in it.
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
