/*
 * Moves a Qt Quick item into a small window of its own and takes that window through a single open
 * and close. presentAsPictureInPicture() builds the window, then reparents the view into it. Both
 * ways of closing, the user's and dismiss(), meet in eventFilter(), which tells the delegate and
 * queues windowClosed(), where the controller schedules its own deletion. m_dismissing and
 * m_closed keep the two ways apart and let the closing steps run once. The aspect ratio must be
 * set before presenting, as it is read only while the window is made.
 */
#include "Platform/PipWindowController.h"

#include <QEvent>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>

#include "Platform/Log.h"

namespace {

constexpr auto kWindowQml = "qrc:/qt/qml/TavrelPlayer/PipWindow.qml";

// Null for a null object or one that is not a Quick item, which the PipView functions turn into an
// empty result or no action.
QQuickItem* item(QObject* object)
{
    return qobject_cast<QQuickItem*>(object);
}

} // namespace

PipWindowController::PipWindowController() = default;

PipWindowController::~PipWindowController()
{
    // The filter goes first, so that deleting the window cannot call back into a controller being
    // destroyed.
    if (QQuickWindow* window = m_window) {
        window->removeEventFilter(this);
        delete window;
    }
}

QQuickWindow* PipWindowController::window() const
{
    return m_window;
}

void PipWindowController::setPlaying(bool playing)
{
    if (m_playing == playing)
        return;
    m_playing = playing;
    Q_EMIT playingChanged();
}

void PipWindowController::presentAsPictureInPicture(PipHostController* host)
{
    if (!host || !host->view() || m_window)
        return;
    // The window is made while the view still lies in its old one, whose screen decides the
    // position.
    makeWindow(host->view());
    QObject* container = m_window->findChild<QQuickItem*>(QStringLiteral("videoContainer"));
    PipView::addFillingSubview(container ? container : m_window->contentItem(), host->view());
    m_window->show();
    m_window->raise();
}

void PipWindowController::makeWindow(QObject* view)
{
    // The window's look is QML of the views' own module, made by the engine
    // that made the view.
    if (QQmlEngine* engine = qmlEngine(view)) {
        QQmlComponent component(engine, QUrl(QLatin1String(kWindowQml)));
        // Passed as an initial property, so the QML's bindings find the controller when they are
        // first evaluated.
        QObject* made = component.isReady() ? component.createWithInitialProperties(
                                                  {{QStringLiteral("controller"), QVariant::fromValue(this)}})
                                            : nullptr;
        m_window = qobject_cast<QQuickWindow*>(made);
        if (!m_window) {
            delete made;
            Log::line("PipWindowController", ("cannot make the window: " + component.errorString()).toStdString());
        }
    }
    // Without an engine or a usable QML window, a plain black window still shows the view, though
    // without the overlay's buttons.
    if (!m_window) {
        m_window = new QQuickWindow;
        m_window->setColor(Qt::black);
    }
    // The keyboard stays with the player window, whose keys leave picture in picture again.
    m_window->setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                       Qt::WindowDoesNotAcceptFocus);

    // A 4:3 size gives 480 / 1.333 = 360 high; an unset size falls back to 16:9 and 270. The
    // height never drops below 1.
    const double ratio = m_aspectRatio.width() > 0 && m_aspectRatio.height() > 0
                             ? m_aspectRatio.width() / m_aspectRatio.height()
                             : 16.0 / 9.0;
    const QSize size(kDefaultWidth, qMax(1, qRound(kDefaultWidth / ratio)));
    m_window->resize(size);
    // Bottom right of the screen the view was on.
    QWindow* from = PipView::window(view);
    QScreen* screen = from && from->screen() ? from->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        // QRect's right() is left + width - 1: on a free 1920x1080 area at the origin, a 480x270
        // window lands at 1919 - 480 - 24 = 1415 and 1079 - 270 - 24 = 785.
        m_window->setPosition(area.right() - size.width() - kScreenMargin, area.bottom() - size.height() - kScreenMargin);
    }
    m_window->installEventFilter(this);
}

void PipWindowController::dismiss(PipHostController*)
{
    if (m_closed)
        return;
    // Never presented, so no close event will come to trigger the deletion, and the delegate hears
    // nothing.
    if (!m_window) {
        deleteLater();
        return;
    }
    // Set before close(), whose event eventFilter() must already see as the program's own.
    m_dismissing = true;
    m_window->close();
}

bool PipWindowController::eventFilter(QObject* watched, QEvent* event)
{
    // Only a close is of interest; a window being destroyed sends others.
    if (event->type() == QEvent::Close && !m_closed && watched == m_window) {
        // The user's close asks first; the program's own dismiss does not.
        if (!m_dismissing && m_delegate && !m_delegate->pipShouldClose(this)) {
            event->ignore();
            return true;
        }
        if (m_delegate)
            m_delegate->pipWillClose(this);
        // From here dismiss() does nothing and further close events pass through, so
        // windowClosed() is queued only once.
        m_closed = true;
        // Closed now; the delegate hears of it once the window is gone.
        QMetaObject::invokeMethod(this, &PipWindowController::windowClosed, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void PipWindowController::windowClosed()
{
    if (QWindow* back = m_replacementWindow)
        back->requestActivate();
    if (m_delegate)
        m_delegate->pipDidClose(this);
    // Takes the window along through the destructor; the delegate must not keep the controller
    // pointer after pipDidClose().
    deleteLater();
}

// Only forwards the request; m_playing changes when setPlaying() is called.
void PipWindowController::play()
{
    if (m_delegate)
        m_delegate->pipActionPlay(this);
}

void PipWindowController::pause()
{
    if (m_delegate)
        m_delegate->pipActionPause(this);
}

void PipWindowController::stop()
{
    if (m_delegate)
        m_delegate->pipActionStop(this);
}

// --- views ---

namespace PipView {

QObject* superview(QObject* view)
{
    QQuickItem* v = item(view);
    return v ? v->parentItem() : nullptr;
}

QWindow* window(QObject* view)
{
    QQuickItem* v = item(view);
    return v ? v->window() : nullptr;
}

QSizeF boundsSize(QObject* view)
{
    QQuickItem* v = item(view);
    return v ? v->size() : QSizeF();
}

QRectF contentFrame(QWindow* window)
{
    auto* quick = qobject_cast<QQuickWindow*>(window);
    if (!quick || !quick->contentItem())
        return {};
    QQuickItem* content = quick->contentItem();
    return QRectF(content->position(), content->size());
}

// The result suits addFillingSubview()'s `before`, to put a view back at its old depth: among a,
// view, b it is b, and for the last item null, meaning on top.
QObject* nextSibling(QObject* view)
{
    QQuickItem* v = item(view);
    if (!v || !v->parentItem())
        return nullptr;
    const QList<QQuickItem*> siblings = v->parentItem()->childItems();
    const qsizetype at = siblings.indexOf(v);
    return at >= 0 && at + 1 < siblings.size() ? siblings[at + 1] : nullptr;
}

void addFillingSubview(QObject* superview, QObject* view, QObject* before)
{
    QQuickItem* parent = item(superview);
    QQuickItem* v = item(view);
    if (!parent || !v)
        return;
    // Anchors name the old parent: let go of them before moving.
    QObject* anchors = v->property("anchors").value<QObject*>();
    if (anchors)
        anchors->setProperty("fill", QVariant::fromValue<QQuickItem*>(nullptr));
    v->setParentItem(parent);
    // Stacking works only between siblings, so it follows the reparenting, and `before` counts
    // only if it still lies in this parent.
    if (QQuickItem* next = item(before); next && next != v && next->parentItem() == parent)
        v->stackBefore(next);
    else if (!parent->childItems().isEmpty() && parent->childItems().constLast() != v)
        v->stackAfter(parent->childItems().constLast());
    if (anchors) {
        anchors->setProperty("fill", QVariant::fromValue(parent));
    } else {
        // Without anchors the view takes the parent's present size and does not follow later
        // resizes.
        v->setPosition(QPointF(0, 0));
        v->setSize(parent->size());
    }
}

} // namespace PipView
