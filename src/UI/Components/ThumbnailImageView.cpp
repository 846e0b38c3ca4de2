#include "UI/Components/ThumbnailImageView.h"

#include <QPainter>

ThumbnailImageView::ThumbnailImageView(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void ThumbnailImageView::setImage(const QImage& image)
{
    if (image.cacheKey() == m_image.cacheKey() && image.isNull() == m_image.isNull())
        return;
    m_image = image;
    Q_EMIT imageChanged();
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
    const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, m_image);
}
