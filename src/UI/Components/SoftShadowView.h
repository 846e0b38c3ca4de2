#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>

// The soft shadow of a rounded box: the box's shape blurred with a Gaussian
// of `blurRadius` and filled with `color`. The shape is the item's rectangle
// shrunk by `margin` (the blur's reach) on every side, with corners of
// `cornerRadius`. Drawn once on the CPU for each size and kept as an image, so
// that showing it compiles no effect shader and loads no effects module.
class SoftShadowView : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY shapeChanged)
    Q_PROPERTY(qreal blurRadius READ blurRadius WRITE setBlurRadius NOTIFY shapeChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY shapeChanged)
    Q_PROPERTY(qreal margin READ margin NOTIFY shapeChanged)

public:
    explicit SoftShadowView(QQuickItem* parent = nullptr);

    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);
    qreal blurRadius() const { return m_blurRadius; }
    void setBlurRadius(qreal radius);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    // How far the shadow reaches beyond the box.
    qreal margin() const;

    // The shadow of a box of `boxSize` pixels, with `margin()` pixels around
    // it: premultiplied colour, the box's centre at the image's centre.
    static QImage render(const QSize& boxSize, qreal cornerRadius, qreal blurRadius, const QColor& color);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void shapeChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void changed();

    qreal m_cornerRadius = 0;
    qreal m_blurRadius = 0;
    QColor m_color = Qt::black;
    QImage m_image; // for the current size, made when first painted
};
