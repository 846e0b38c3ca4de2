/*
 * Lays out child items in wrapping rows. Changed properties, added or removed children and changes
 * to a child's size or visibility only request a polish; updatePolish then passes the implicit
 * sizes of the visible children to arrange and applies the result, so several changes in a row
 * cost one layout.
 */
#include "UI/Sidebar/WrappingHStack.h"

#include <algorithm>
#include <limits>

WrappingHStack::LayoutResult WrappingHStack::arrange(const QList<QSizeF>& sizes, qreal width, qreal spacing)
{
    LayoutResult result;
    qreal x = 0;
    qreal y = 0;
    qreal rowHeight = 0;
    qreal maxWidth = 0;
    for (const QSizeF& size : sizes) {
        // With width 100, spacing 10 and children 60, 30 and 50 wide, the second ends at exactly
        // 100 and stays, while the third would start at 110 and wraps. A child wider than the
        // whole width still gets a row, as x is 0 there.
        if (x > 0 && x + size.width() > width) {
            y += rowHeight + spacing;
            x = 0;
            rowHeight = 0;
        }
        result.positions << QPointF(x, y);
        rowHeight = std::max(rowHeight, size.height());
        x += size.width() + spacing;
        maxWidth = std::max(maxWidth, x - spacing);
    }
    result.size = QSizeF(maxWidth, y + rowHeight);
    return result;
}

WrappingHStack::WrappingHStack(QQuickItem* parent)
    : QQuickItem(parent), m_availableWidth(std::numeric_limits<qreal>::infinity())
{
}

void WrappingHStack::setSpacing(qreal spacing)
{
    if (m_spacing == spacing)
        return;
    m_spacing = spacing;
    Q_EMIT spacingChanged();
    polish();
}

void WrappingHStack::setAvailableWidth(qreal width)
{
    if (m_availableWidth == width)
        return;
    m_availableWidth = width;
    Q_EMIT availableWidthChanged();
    polish();
}

void WrappingHStack::watch(QQuickItem* child)
{
    connect(child, &QQuickItem::implicitWidthChanged, this, &QQuickItem::polish);
    connect(child, &QQuickItem::implicitHeightChanged, this, &QQuickItem::polish);
    connect(child, &QQuickItem::visibleChanged, this, &QQuickItem::polish);
}

void WrappingHStack::itemChange(ItemChange change, const ItemChangeData& data)
{
    if (change == ItemChildAddedChange) {
        watch(data.item);
        polish();
    } else if (change == ItemChildRemovedChange) {
        // Undoes the connections of watch, so that a child moved to another parent no longer
        // triggers layouts here.
        disconnect(data.item, nullptr, this, nullptr);
        polish();
    }
    QQuickItem::itemChange(change, data);
}

void WrappingHStack::updatePolish()
{
    QList<QQuickItem*> children;
    QList<QSizeF> sizes;
    for (QQuickItem* child : childItems()) {
        // A hidden child takes no room; visibleChanged brings it back into the layout.
        if (!child->isVisible())
            continue;
        children << child;
        sizes << QSizeF(child->implicitWidth(), child->implicitHeight());
    }
    const LayoutResult result = arrange(sizes, m_availableWidth, m_spacing);
    for (qsizetype i = 0; i < children.size(); ++i) {
        children[i]->setPosition(result.positions[i]);
        children[i]->setSize(sizes[i]);
    }
    setImplicitSize(result.size.width(), result.size.height());
}
