#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantList>

// The fixed reference card of the player's keys: eight categories of rows,
// each row one or more key caps (in Linux key names) and what they do.
class ShortcutGuideModel : public QObject
{
    Q_OBJECT
    // title, icon, items: [{keys: [cap...], label}]
    Q_PROPERTY(QVariantList categories READ categories CONSTANT)

public:
    explicit ShortcutGuideModel(QObject* parent = nullptr) : QObject(parent) {}

    // The caps of a key text: its pieces between spaces, empty ones dropped;
    // a text of nothing but spaces (or empty) is one cap as it stands.
    static QStringList parseKeys(const QString& keyText);
    // Two columns from this width of the guide on.
    static constexpr double kTwoColumnWidth = 560;
    Q_INVOKABLE static int columnCount(double width) { return width >= kTwoColumnWidth ? 2 : 1; }

    static QVariantList categories();
};
