/*
 * Paints the engine's displayed image fitted and centred. A new image or engine schedules a
 * repaint and announces the painted rectangle, which is computed anew on each read, so nothing
 * cached can go stale.
 */
#include "UI/Player/DisplayedImageView.h"

#include <QPainter>

#include "Core/Engine/PlaybackEngine.h"

DisplayedImageView::DisplayedImageView(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void DisplayedImageView::setEngine(PlaybackEngine* engine)
{
    if (m_engine == engine)
        return;
    disconnect(m_imageConnection);
    m_engine = engine;
    if (engine) {
        m_imageConnection = connect(engine, &PlaybackEngine::displayedImageChanged, this, [this] {
            update();
            Q_EMIT paintedRectChanged();
        });
    }
    update();
    Q_EMIT engineChanged();
    Q_EMIT paintedRectChanged();
}

QRectF DisplayedImageView::paintedRect() const
{
    if (!m_engine || m_engine->displayedImage().isNull())
        return {};
    const QSizeF image = m_engine->displayedImage().size();
    const QSizeF fitted = image.scaled(size(), Qt::KeepAspectRatio);
    // Half of the spare space goes before the image: 1600x900 in a 1000x1000 item becomes
    // 1000x562.5 at y = 218.75.
    return QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

void DisplayedImageView::paint(QPainter* painter)
{
    if (!m_engine || m_engine->displayedImage().isNull())
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(paintedRect(), m_engine->displayedImage());
}

void DisplayedImageView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // The rectangle is in item coordinates, so moving the item without resizing it changes
    // nothing.
    if (newGeometry.size() != oldGeometry.size())
        Q_EMIT paintedRectChanged();
}
