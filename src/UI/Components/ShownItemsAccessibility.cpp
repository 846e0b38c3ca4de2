#include "UI/Components/ShownItemsAccessibility.h"

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQuick/private/qaccessiblequickitem_p.h>
#include <QtQuick/private/qaccessiblequickview_p.h>
#include <QtQuick/private/qquickitem_p.h>

namespace {

// Drawn: visible, and neither it nor an item it lies in fully transparent.
bool isShown(const QObject* object)
{
    const auto* item = qobject_cast<const QQuickItem*>(object);
    if (!item)
        return true;
    if (!item->isVisible())
        return false;
    for (const QQuickItem* i = item; i; i = i->parentItem()) {
        if (i->opacity() <= 0)
            return false;
    }
    return true;
}

// Qt's interface of a window or an item, its children narrowed to the shown ones.
template <typename Base>
class ShownChildren final : public Base
{
public:
    using Base::Base;

    int childCount() const override { return int(shownChildren().size()); }

    QAccessibleInterface* child(int index) const override
    {
        const QList<QAccessibleInterface*> children = shownChildren();
        return index >= 0 && index < children.size() ? children.at(index) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* iface) const override
    {
        return int(shownChildren().indexOf(const_cast<QAccessibleInterface*>(iface)));
    }

private:
    QList<QAccessibleInterface*> shownChildren() const
    {
        QList<QAccessibleInterface*> children;
        for (int i = 0, count = Base::childCount(); i < count; ++i) {
            QAccessibleInterface* child = Base::child(i);
            if (child && isShown(child->object()))
                children.append(child);
        }
        return children;
    }
};

// Answers for the same classes as Qt Quick's own factory, which it is
// consulted before (a factory installed later is asked first).
QAccessibleInterface* shownItemsFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("QQuickWindow")) {
        if (auto* window = qobject_cast<QQuickWindow*>(object))
            return new ShownChildren<QAccessibleQuickWindow>(window);
    } else if (className == QLatin1String("QQuickItem")) {
        auto* item = qobject_cast<QQuickItem*>(object);
        if (item && QQuickItemPrivate::get(item)->isAccessible)
            return new ShownChildren<QAccessibleQuickItem>(item);
    }
    return nullptr;
}

} // namespace

void ShownItemsAccessibility::install()
{
    QAccessible::installFactory(&shownItemsFactory);
}
