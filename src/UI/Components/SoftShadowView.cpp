/*
 * Builds a blurred, tinted picture of a rounded box and paints it over the item. render() draws
 * the box as coverage, blurs that in two passes and turns it into premultiplied colour. paint()
 * calls it only when m_image is missing or has the wrong pixel size, so whatever alters the look
 * without altering the size must clear m_image. The properties are in item units, while paint()
 * hands render() device pixels.
 */
#include "UI/Components/SoftShadowView.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>

#include "Platform/CFormat.h"

namespace {

// The reach of a blur: the Gaussian is cut where it has faded to nothing.
int reach(qreal blurRadius)
{
    // Rounded up so that a fractional radius keeps its outermost pixel: 4.2 reaches 5. Zero,
    // negative and non-finite radii mean no blur.
    return std::isfinite(blurRadius) && blurRadius > 0 ? truncateToInt<int>(std::ceil(blurRadius)) : 0;
}

// One pass of a Gaussian along rows (or columns) of an 8-bit coverage image.
void blurPass(std::vector<float>& values, int width, int height, const std::vector<float>& kernel, bool rows)
{
    // The kernel must have an odd length, 2 * radius + 1, with its centre weight at index radius.
    const int radius = int(kernel.size()) / 2;
    const int length = rows ? width : height;
    const int lines = rows ? height : width;
    // Each line is copied before it is overwritten; otherwise already blurred values would feed
    // the sums of their neighbours.
    std::vector<float> line(static_cast<size_t>(length));
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> float& { return rows ? values[size_t(l * width + i)] : values[size_t(i * width + l)]; };
        for (int i = 0; i < length; ++i)
            line[size_t(i)] = at(i);
        for (int i = 0; i < length; ++i) {
            float sum = 0;
            for (int k = -radius; k <= radius; ++k) {
                const int j = i + k;
                // Samples beyond the image count as 0 and the other weights are not rescaled, so
                // coverage fades out towards the border.
                if (j >= 0 && j < length)
                    sum += line[size_t(j)] * kernel[size_t(k + radius)];
            }
            at(i) = sum;
        }
    }
}

} // namespace

SoftShadowView::SoftShadowView(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void SoftShadowView::setCornerRadius(qreal radius)
{
    if (radius == m_cornerRadius)
        return;
    m_cornerRadius = radius;
    changed();
}

void SoftShadowView::setBlurRadius(qreal radius)
{
    if (radius == m_blurRadius)
        return;
    m_blurRadius = radius;
    changed();
}

void SoftShadowView::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    changed();
}

qreal SoftShadowView::margin() const
{
    return reach(m_blurRadius);
}

void SoftShadowView::changed()
{
    // paint() compares only the size, so a new colour, corner or blur would not show while the old
    // image is kept.
    m_image = QImage();
    Q_EMIT shapeChanged();
    update();
}

void SoftShadowView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // A move without a resize keeps the rendered image.
    if (newGeometry.size() != oldGeometry.size()) {
        m_image = QImage();
        update();
    }
}

QImage SoftShadowView::render(const QSize& boxSize, qreal cornerRadius, qreal blurRadius, const QColor& color)
{
    const int r = reach(blurRadius);
    const QSize size(boxSize.width() + 2 * r, boxSize.height() + 2 * r);
    // The limit on each side bounds the blur's work and memory. The null image returned here makes
    // paint() draw nothing and try again at its next call.
    if (boxSize.isEmpty() || size.width() > 4096 || size.height() > 4096)
        return {};

    // The box's coverage, antialiased.
    QImage coverage(size, QImage::Format_Alpha8);
    coverage.fill(0);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // pixels are read below.
        QPainter p(&coverage);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        // The corner stops at half the shorter side: a 100 x 40 box gets at most 20, which makes
        // its ends semicircles.
        const qreal corner = std::clamp(cornerRadius, 0.0, std::min(boxSize.width(), boxSize.height()) / 2.0);
        p.drawRoundedRect(QRectF(r, r, boxSize.width(), boxSize.height()), corner, corner);
    }
    std::vector<float> values(size_t(size.width()) * size_t(size.height()));
    for (int y = 0; y < size.height(); ++y) {
        const uchar* line = coverage.constScanLine(y);
        for (int x = 0; x < size.width(); ++x)
            values[size_t(y * size.width() + x)] = line[x] / 255.0f;
    }
    if (r > 0) {
        // A Gaussian that has faded to about 1 % at the blur's reach.
        const double sigma = std::max(0.5, blurRadius / 3.0);
        // With sigma a third of the radius, the weight at the edge is exp(-4.5), about 0.011 of
        // the centre's.
        std::vector<float> kernel(size_t(2 * r + 1));
        double total = 0;
        for (int k = -r; k <= r; ++k)
            total += kernel[size_t(k + r)] = float(std::exp(-(k * k) / (2 * sigma * sigma)));
        // Scaled to a sum of 1, so that an area covered across the whole kernel stays at full
        // coverage whatever the radius.
        for (float& k : kernel)
            k = float(k / total);
        // A Gaussian splits into a row and a column pass with the same result as a square kernel:
        // for r = 12 that is 50 weights a pixel instead of 625.
        blurPass(values, size.width(), size.height(), kernel, true);
        blurPass(values, size.width(), size.height(), kernel, false);
    }

    QImage shadow(size, QImage::Format_ARGB32_Premultiplied);
    const double alpha = color.alphaF();
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // Rounding in the float sums can carry a value slightly past 1, which would overflow
            // the alpha byte at full opacity.
            const double a = std::clamp(double(values[size_t(y * size.width() + x)]), 0.0, 1.0) * alpha;
            line[x] = qPremultiply(qRgba(color.red(), color.green(), color.blue(), truncateToInt<int>(a * 255 + 0.5)));
        }
    }
    return shadow;
}

void SoftShadowView::paint(QPainter* painter)
{
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Radius and size are scaled before rounding. At ratio 2, an item 120 wide with a blur of 10
    // has r = 20, 240 pixels and a box of 200.
    const int r = reach(m_blurRadius * ratio);
    const QSize pixels(truncateToInt<int>(std::round(width() * ratio)), truncateToInt<int>(std::round(height() * ratio)));
    const QSize box(pixels.width() - 2 * r, pixels.height() - 2 * r);
    // An item no larger than twice the reach leaves no room for a box, so nothing is drawn.
    if (box.isEmpty())
        return;
    // render() adds the 2 * r taken off above, so its result has exactly this size and the cached
    // image is found again at the next paint.
    if (m_image.isNull() || m_image.size() != pixels) {
        m_image = render(box, m_cornerRadius * ratio, m_blurRadius * ratio, m_color);
        m_image.setDevicePixelRatio(ratio);
    }
    painter->drawImage(QRectF(0, 0, width(), height()), m_image);
}
