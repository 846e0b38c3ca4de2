#pragma once

#include <QImage>
#include <QQuickPaintedItem>

// One image scaled to fit the item with its aspect ratio kept, centred;
// nothing while the image is null.
class ThumbnailImageView : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(QImage image READ image WRITE setImage NOTIFY imageChanged)
    Q_PROPERTY(bool hasImage READ hasImage NOTIFY imageChanged)
    Q_PROPERTY(QSizeF imageSize READ imageSize NOTIFY imageChanged)

public:
    explicit ThumbnailImageView(QQuickItem* parent = nullptr);

    QImage image() const { return m_image; }
    void setImage(const QImage& image);
    bool hasImage() const { return !m_image.isNull(); }
    // In points: the image's pixels over its device pixel ratio.
    QSizeF imageSize() const;

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void imageChanged();

private:
    QImage m_image;
};
