/*
 * Holds an image and an optional rounded clip, and paints the image centred in the item. A setter
 * that meets a real change signals it and schedules a repaint; the fitting is worked out anew in
 * paint(). Without a usable clip the image is drawn directly, otherwise it becomes a brush that
 * fills a path.
 */
#include "UI/Components/ThumbnailImageView.h"

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>

ThumbnailImageView::ThumbnailImageView(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void ThumbnailImageView::setImage(const QImage& image)
{
    if (image.cacheKey() == m_image.cacheKey() && image.isNull() == m_image.isNull())
        return;
    m_image = image;
    Q_EMIT imageChanged();
    QQuickItem::update();
}

void ThumbnailImageView::setClipRect(const QRectF& rect)
{
    if (rect == m_clipRect)
        return;
    m_clipRect = rect;
    Q_EMIT clipChanged();
    QQuickItem::update();
}

void ThumbnailImageView::setClipRadius(qreal radius)
{
    if (radius == m_clipRadius)
        return;
    m_clipRadius = radius;
    Q_EMIT clipChanged();
    QQuickItem::update();
}

QSizeF ThumbnailImageView::imageSize() const
{
    if (m_image.isNull())
        return {};
    return QSizeF(m_image.size()) / m_image.devicePixelRatio();
}

void ThumbnailImageView::paint(QPainter* painter)
{
    if (m_image.isNull())
        return;
    const QSizeF fitted = imageSize().scaled(size(), Qt::KeepAspectRatio);
    // A 1920 x 1080 image in a 200 x 200 item is fitted to 200 x 112.5 and starts at y = 43.75.
    const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    if (!(m_clipRadius > 0) || m_clipRect.isEmpty()) {
        painter->drawImage(target, m_image);
        return;
    }
    // A clip path would cut hard edges: the image is the brush of an
    // antialiased fill of the rounded box's part that it covers.
    QPainterPath shape;
    shape.addRoundedRect(m_clipRect, m_clipRadius, m_clipRadius);
    QPainterPath picture;
    picture.addRect(target);
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Scaled to device pixels first, so that the brush maps one image pixel to one screen pixel.
    const QImage scaled = m_image.scaled((target.size() * ratio).toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QBrush brush(scaled);
    // A brush pattern starts at the item's origin: it is first shrunk back to item units, then
    // moved to the picture's corner.
    brush.setTransform(QTransform::fromScale(1 / ratio, 1 / ratio) * QTransform::fromTranslate(target.x(), target.y()));
    painter->setRenderHint(QPainter::Antialiasing);
    // A texture brush repeats, so without the intersection the empty bands beside the picture
    // would fill with copies of it.
    painter->fillPath(shape.intersected(picture), brush);
}
