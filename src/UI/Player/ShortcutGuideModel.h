#pragma once

#include <QList>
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

    // The frame the key caps of a row sit in, so that every label of a grid
    // column starts at one x: this wide, or as wide as the column's widest
    // caps and a gap before the label.
    static constexpr double kKeyFrameWidth = 90;
    static constexpr double kKeyLabelGap = 8;
    // One frame width per grid column, given the widest caps of each
    // category in display order (category i lies in column i % columns);
    // none for fewer than one column.
    Q_INVOKABLE static QList<double> keyFrameWidths(const QList<double>& widestCaps, int columns);

    static QVariantList categories();
};
