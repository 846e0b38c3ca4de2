#pragma once

#include <QImage>
#include <QQuickPaintedItem>

// One image scaled to fit the item with its aspect ratio kept, centred;
// nothing while the image is null. With a clip radius, the image is drawn
// only inside `clipRect` (item coordinates) with corners of that radius,
// antialiased: a rounded box without a masking effect.
class ThumbnailImageView : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(QImage image READ image WRITE setImage NOTIFY imageChanged)
    Q_PROPERTY(bool hasImage READ hasImage NOTIFY imageChanged)
    Q_PROPERTY(QSizeF imageSize READ imageSize NOTIFY imageChanged)
    Q_PROPERTY(QRectF clipRect READ clipRect WRITE setClipRect NOTIFY clipChanged)
    Q_PROPERTY(qreal clipRadius READ clipRadius WRITE setClipRadius NOTIFY clipChanged)

public:
    explicit ThumbnailImageView(QQuickItem* parent = nullptr);

    QImage image() const { return m_image; }
    void setImage(const QImage& image);
    bool hasImage() const { return !m_image.isNull(); }
    // In points: the image's pixels over its device pixel ratio.
    QSizeF imageSize() const;
    QRectF clipRect() const { return m_clipRect; }
    void setClipRect(const QRectF& rect);
    qreal clipRadius() const { return m_clipRadius; }
    void setClipRadius(qreal radius);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void imageChanged();
    void clipChanged();

private:
    QImage m_image;
    QRectF m_clipRect;
    qreal m_clipRadius = 0;
};
