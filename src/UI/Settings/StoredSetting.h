#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

// One setting of the settings window bound to its key of the user defaults:
// `value` is the stored value, or `defaultValue` while the key holds nothing;
// assigning `value` stores it at once. The default's type (Boolean or number)
// decides how the stored value is read. Nothing is written until assigned.
class StoredSetting : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString key READ key WRITE setKey NOTIFY keyChanged)
    Q_PROPERTY(QVariant defaultValue READ defaultValue WRITE setDefaultValue NOTIFY defaultValueChanged)
    Q_PROPERTY(QVariant value READ value WRITE setValue NOTIFY valueChanged)

public:
    explicit StoredSetting(QObject* parent = nullptr);

    QString key() const { return m_key; }
    void setKey(const QString& key);
    QVariant defaultValue() const { return m_defaultValue; }
    void setDefaultValue(const QVariant& value);

    QVariant value() const;
    void setValue(const QVariant& value);

Q_SIGNALS:
    void keyChanged();
    void defaultValueChanged();
    void valueChanged();

private:
    bool isBoolean() const;

    QString m_key;
    QVariant m_defaultValue;
};

// The value texts and slider steps of the settings window.
class SettingsFormat : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The whole part of v × 100 and "%" (0.8 shows 80%).
    Q_INVOKABLE static QString percentText(double value);
    // The whole part of v and "s" (5.0 shows 5s).
    Q_INVOKABLE static QString wholeSecondsText(double value);
    // v with "%.1f" and "s" (1.5 shows 1.5s).
    Q_INVOKABLE static QString oneDecimalText(double value);

    // The value a slider from `from` to `to` takes for v: the nearest multiple
    // of `step` counted from `from`, kept in the range; v kept in the range
    // when step is 0 (a continuous slider).
    Q_INVOKABLE static double snapped(double value, double from, double to, double step);
};
