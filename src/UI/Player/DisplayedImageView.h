#pragma once

#include <QPointer>
#include <QQuickPaintedItem>

class PlaybackEngine;

// The image viewer: the engine's displayed image, scaled to fit with its
// aspect ratio kept, centred over the black behind it.
class DisplayedImageView : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(PlaybackEngine* engine READ engine WRITE setEngine NOTIFY engineChanged)
    Q_PROPERTY(QRectF paintedRect READ paintedRect NOTIFY paintedRectChanged)

public:
    explicit DisplayedImageView(QQuickItem* parent = nullptr);

    PlaybackEngine* engine() const { return m_engine; }
    void setEngine(PlaybackEngine* engine);
    // Where the image lies within the item; empty without an image.
    QRectF paintedRect() const;

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void engineChanged();
    void paintedRectChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    QPointer<PlaybackEngine> m_engine;
    QMetaObject::Connection m_imageConnection;
};
