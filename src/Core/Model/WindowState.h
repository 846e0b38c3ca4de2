#pragma once

#include <optional>

#include <QList>
#include <QObject>
#include <QRectF>
#include <QSizeF>

// The main window's frame model: the full-screen flag, the frame before full
// screen and the frame saved in the user defaults. GUI thread only.
class WindowState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isFullscreen READ isFullscreen WRITE setFullscreen NOTIFY isFullscreenChanged)
    Q_PROPERTY(double videoAspectRatio READ videoAspectRatio WRITE setVideoAspectRatio NOTIFY videoAspectRatioChanged)
    Q_PROPERTY(QRectF windowFrame READ windowFrame NOTIFY windowFrameChanged)

public:
    static constexpr auto kFrameKey = "TavrelPlayer.WindowFrame";
    static constexpr double kMinimumWidth = 480;
    static constexpr double kMinimumHeight = 270;
    // The strip along the window's top that carries its buttons and menus and
    // moves the window, and how much of its width must lie on a screen.
    static constexpr double kTitleStripHeight = 28;
    static constexpr double kReachableStripWidth = 100;

    explicit WindowState(QObject* parent = nullptr);

    bool isFullscreen() const { return m_isFullscreen; }
    void setFullscreen(bool fullscreen);
    double videoAspectRatio() const { return m_videoAspectRatio; }
    void setVideoAspectRatio(double ratio);
    QRectF windowFrame() const { return m_windowFrame; }
    const std::optional<QRectF>& priorWindowedFrame() const { return m_priorWindowedFrame; }
    void setPriorWindowedFrame(std::optional<QRectF> frame);
    QString frameKey() const { return QLatin1String(kFrameKey); }

    // Stores the frame as the last one and writes it whole to the user defaults.
    void saveFrame(const QRectF& frame);

    // The saved frame, when it is complete, finite, at least the minimum size,
    // no larger than the screens together, and its title strip reachable: its
    // full height over at least 100 px of width on one screen. A frame written
    // while another monitor was attached, or edited by hand, would otherwise
    // put the window where nobody can see or drag it.
    std::optional<QRectF> loadSavedFrame(const QList<QRectF>& screenGeometries) const;

    // The checks above, for any frame.
    static bool isUsableFrame(const QRectF& frame, const QList<QRectF>& screenGeometries);

Q_SIGNALS:
    void isFullscreenChanged();
    void videoAspectRatioChanged();
    void windowFrameChanged();
    void priorWindowedFrameChanged();

private:
    bool m_isFullscreen = false;
    double m_videoAspectRatio = 16.0 / 9.0;
    QRectF m_windowFrame;
    std::optional<QRectF> m_priorWindowedFrame;
};
