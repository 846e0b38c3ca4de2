#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <variant>

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>

// A Touch Bar as a model. Linux machines have no Touch Bar hardware, so
// nothing is ever shown: the model keeps the items a window's bar would
// show, by identifier, made through its delegate when the bar is first shown
// (items()), and their controls' actions can be performed on them.

namespace TouchBarImage {
inline constexpr auto play = "TouchBarPlayTemplate";
inline constexpr auto pause = "TouchBarPauseTemplate";
} // namespace TouchBarImage

class TouchBarButton
{
public:
    explicit TouchBarButton(QString imageName, std::function<void()> action = {})
        : m_imageName(std::move(imageName)), m_action(std::move(action))
    {
    }
    QString imageName() const { return m_imageName; }
    void setImageName(const QString& name) { m_imageName = name; }
    // A tap: runs the action.
    void press() const;

private:
    QString m_imageName;
    std::function<void()> m_action;
};

class TouchBarSlider
{
public:
    using Action = std::function<void(TouchBarSlider&)>;
    TouchBarSlider(double value, double minValue, double maxValue, Action action = {})
        : m_value(value), m_minValue(minValue), m_maxValue(maxValue), m_action(std::move(action))
    {
    }
    double value() const { return m_value; }
    void setValue(double value) { m_value = value; }
    double minValue() const { return m_minValue; }
    double maxValue() const { return m_maxValue; }
    QRectF frame() const { return m_frame; }
    void setFrame(const QRectF& frame) { m_frame = frame; }
    // A move by the user: the value is taken, then the action runs.
    void moveTo(double value);

private:
    double m_value;
    double m_minValue;
    double m_maxValue;
    QRectF m_frame;
    Action m_action;
};

class TouchBarLabel
{
public:
    explicit TouchBarLabel(QString text) : m_text(std::move(text)) {}
    QString text() const { return m_text; }
    void setText(const QString& text) { m_text = text; }

    // How the label is set: the system font, at this size, regular weight.
    double fontSize = 12;
    bool monospacedDigits = false;
    bool centered = false;
    bool editable = false;

private:
    QString m_text;
};

using TouchBarControl =
    std::variant<std::shared_ptr<TouchBarButton>, std::shared_ptr<TouchBarSlider>, std::shared_ptr<TouchBarLabel>>;

struct TouchBarItem
{
    QString identifier;
    TouchBarControl view;
};

class TouchBar;

// Makes the item of one identifier, or none.
class TouchBarDelegate : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual std::optional<TouchBarItem> makeItem(TouchBar& bar, const QString& identifier) = 0;
};

class TouchBar
{
public:
    TouchBarDelegate* delegate() const { return m_delegate; }
    void setDelegate(TouchBarDelegate* delegate) { m_delegate = delegate; }
    QStringList defaultItemIdentifiers() const { return m_defaultItemIdentifiers; }
    void setDefaultItemIdentifiers(const QStringList& identifiers) { m_defaultItemIdentifiers = identifiers; }

    // The items the bar shows, in order. The first time an identifier is
    // shown its item is asked of the delegate; one it has no item for is
    // left out.
    std::vector<TouchBarItem> items();
    // The shown item of one identifier.
    std::optional<TouchBarItem> item(const QString& identifier) const;

private:
    QPointer<TouchBarDelegate> m_delegate; // weak, as a bar's delegate is
    QStringList m_defaultItemIdentifiers;
    std::map<QString, std::optional<TouchBarItem>> m_made;
};
