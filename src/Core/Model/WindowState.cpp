/*
 * Holds the main window's state, announces changes to it, and keeps its frame across runs through
 * the user defaults. Saving writes four numbers under one key; loading reads them back and returns
 * a frame only if it passes the usability check against the current screens. Loading leaves the
 * stored frame untouched and emits nothing, so the caller has to apply the result.
 */
#include "Core/Model/WindowState.h"

#include <cmath>

#include "Platform/UserDefaults.h"

namespace {

// In the order of QRectF's constructor arguments, which loading relies on; the names must match
// those written by saveFrame().
constexpr const char* kFrameKeys[] = {"x", "y", "w", "h"};

} // namespace

WindowState::WindowState(QObject* parent) : QObject(parent) {}

void WindowState::setFullscreen(bool fullscreen)
{
    if (m_isFullscreen == fullscreen)
        return;
    // Stored before the signal, so that directly connected slots read the new value.
    m_isFullscreen = fullscreen;
    Q_EMIT isFullscreenChanged();
}

void WindowState::setVideoAspectRatio(double ratio)
{
    if (m_videoAspectRatio == ratio)
        return;
    m_videoAspectRatio = ratio;
    Q_EMIT videoAspectRatioChanged();
}

void WindowState::setPriorWindowedFrame(std::optional<QRectF> frame)
{
    if (m_priorWindowedFrame == frame)
        return;
    m_priorWindowedFrame = frame;
    Q_EMIT priorWindowedFrameChanged();
}

void WindowState::saveFrame(const QRectF& frame)
{
    if (m_windowFrame != frame) {
        m_windowFrame = frame;
        Q_EMIT windowFrameChanged();
    }
    // Written even when the frame compares equal, since the member says nothing about what the
    // defaults hold.
    UserDefaults::standard().setDictionary(frameKey(), {
        {QStringLiteral("x"), frame.x()},
        {QStringLiteral("y"), frame.y()},
        {QStringLiteral("w"), frame.width()},
        {QStringLiteral("h"), frame.height()},
    });
}

std::optional<QRectF> WindowState::loadSavedFrame(const QList<QRectF>& screenGeometries) const
{
    const std::optional<QVariantMap> dict = UserDefaults::standard().dictionary(frameKey());
    if (!dict)
        return std::nullopt;
    double values[4] = {};
    for (int i = 0; i < 4; ++i) {
        const auto it = dict->constFind(QLatin1String(kFrameKeys[i]));
        if (it == dict->constEnd())
            return std::nullopt;
        const std::optional<double> number = parseDefaultsNumber(*it);
        if (!number)
            return std::nullopt;
        values[i] = *number;
    }
    const QRectF frame(values[0], values[1], values[2], values[3]);
    if (!isUsableFrame(frame, screenGeometries))
        return std::nullopt;
    return frame;
}

bool WindowState::isUsableFrame(const QRectF& frame, const QList<QRectF>& screenGeometries)
{
    const double parts[] = {frame.x(), frame.y(), frame.width(), frame.height()};
    for (double v : parts) {
        // Must precede the size checks: NaN compares false with everything and would slip through
        // them.
        if (!std::isfinite(v))
            return false;
    }
    if (frame.width() < kMinimumWidth || frame.height() < kMinimumHeight)
        return false;
    // The window is dragged by its title strip, so enough of it must lie on
    // one screen: its whole height over a stretch the pointer can grab.
    const QRectF strip(frame.x(), frame.y(), frame.width(), kTitleStripHeight);
    QRectF desktop;
    bool reachable = false;
    for (const QRectF& screen : screenGeometries) {
        desktop = desktop.united(screen);
        const QRectF visible = screen.intersected(strip);
        // Judged per screen, never summed: on a 1920 px wide screen at 0, x = 1820 leaves 100 px
        // and passes, 1821 fails.
        reachable = reachable || (visible.height() >= kTitleStripHeight && visible.width() >= kReachableStripWidth);
    }
    // The desktop is the bounding box of the screens, so two of 1920x1080 side by side allow
    // 3840x1080. Without screens nothing is reachable.
    return reachable && frame.width() <= desktop.width() && frame.height() <= desktop.height();
}
