#pragma once

#include <QList>
#include <QPointF>
#include <QQuickItem>
#include <QSizeF>

// Places its children left to right at their implicit sizes and starts a new
// row, `spacing` below, when the next child would run past `availableWidth`.
// Its own implicit size is that of the arrangement: the widest row (without
// trailing spacing) by the height of all rows.
class WrappingHStack : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(qreal spacing READ spacing WRITE setSpacing NOTIFY spacingChanged)
    // The width the rows may take; infinite (the default) keeps one row.
    Q_PROPERTY(qreal availableWidth READ availableWidth WRITE setAvailableWidth NOTIFY availableWidthChanged)

public:
    struct LayoutResult
    {
        QList<QPointF> positions;
        QSizeF size;
    };

    // The arrangement of children of the given sizes: a child goes on a new
    // row only when it is not the first of its row and would end past the
    // width; children are top-aligned in their row.
    static LayoutResult arrange(const QList<QSizeF>& sizes, qreal width, qreal spacing);

    explicit WrappingHStack(QQuickItem* parent = nullptr);

    qreal spacing() const { return m_spacing; }
    void setSpacing(qreal spacing);
    qreal availableWidth() const { return m_availableWidth; }
    void setAvailableWidth(qreal width);

Q_SIGNALS:
    void spacingChanged();
    void availableWidthChanged();

protected:
    void updatePolish() override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;

private:
    void watch(QQuickItem* child);

    qreal m_spacing = 0;
    qreal m_availableWidth;
};
