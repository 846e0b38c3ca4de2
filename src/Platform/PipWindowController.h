#pragma once

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QWindow>

class QQuickWindow;
class PipWindowController;

// Picture in picture on the Linux desktop: a frameless window that stays on
// top of the others, of the shape it is given, showing a view moved into it
// with play/pause, stop and close buttons over it. The window manager of a
// Wayland session may ignore the stay-on-top wish. GUI thread only.

// Told about the window's buttons and its closing; called on the GUI thread.
class PipWindowControllerDelegate : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // The user closes the window: true lets it close.
    virtual bool pipShouldClose(PipWindowController* controller) = 0;
    virtual void pipWillClose(PipWindowController* controller) = 0;
    // The window has closed, by the user or by dismiss().
    virtual void pipDidClose(PipWindowController* controller) = 0;
    virtual void pipActionPlay(PipWindowController* controller) = 0;
    virtual void pipActionPause(PipWindowController* controller) = 0;
    virtual void pipActionStop(PipWindowController* controller) = 0;
};

// What a controller presents: the view moved into its window. The view is a
// Qt Quick item; it is held as an object so that callers need no Qt Quick.
class PipHostController
{
public:
    QObject* view() const { return m_view; }
    void setView(QObject* view) { m_view = view; }

private:
    QPointer<QObject> m_view;
};

class PipWindowController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool playing READ isPlaying NOTIFY playingChanged)

public:
    // The width the window opens at; its height follows the aspect ratio.
    static constexpr int kDefaultWidth = 480;
    static constexpr int kScreenMargin = 24;

    PipWindowController();
    ~PipWindowController() override;

    PipWindowControllerDelegate* delegate() const { return m_delegate; }
    void setDelegate(PipWindowControllerDelegate* delegate) { m_delegate = delegate; }
    QSizeF aspectRatio() const { return m_aspectRatio; }
    void setAspectRatio(const QSizeF& size) { m_aspectRatio = size; }
    bool isPlaying() const { return m_playing; }
    void setPlaying(bool playing);
    QWindow* replacementWindow() const { return m_replacementWindow; }
    void setReplacementWindow(QWindow* window) { m_replacementWindow = window; }
    QRectF replacementRect() const { return m_replacementRect; }
    void setReplacementRect(const QRectF& rect) { m_replacementRect = rect; }

    // Opens the window with the host's view in it.
    void presentAsPictureInPicture(PipHostController* host);
    // Closes the window without asking the delegate; it is told the window
    // will and did close. The controller deletes itself once it has said so.
    void dismiss(PipHostController* host);

    // The window while it is open.
    QQuickWindow* window() const;

    // The overlay's buttons.
    Q_INVOKABLE void play();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void stop();

Q_SIGNALS:
    void playingChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void makeWindow(QObject* view);
    void windowClosed();

    QPointer<PipWindowControllerDelegate> m_delegate;
    QSizeF m_aspectRatio;
    bool m_playing = false;
    QPointer<QWindow> m_replacementWindow;
    QRectF m_replacementRect;
    QPointer<QQuickWindow> m_window; // owned
    bool m_dismissing = false;
    bool m_closed = false;
};

// The view operations picture in picture needs, on Qt Quick items.
namespace PipView {

// The item the view lies in, and the window it is shown in.
QObject* superview(QObject* view);
QWindow* window(QObject* view);
QSizeF boundsSize(QObject* view);
// The content area of a window: its content item.
QRectF contentFrame(QWindow* window);
// Puts the view into `superview`, filling it, in front of the items given
// before `before` (in front of all when `before` is not one of them).
void addFillingSubview(QObject* superview, QObject* view, QObject* before = nullptr);
// The item stacked right after the view in its superview, if any.
QObject* nextSibling(QObject* view);

} // namespace PipView
