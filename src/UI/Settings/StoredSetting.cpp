/*
 * Reads and writes one setting in the user defaults, and formats and snaps numbers for display.
 * StoredSetting caches no stored value, so each read goes to the defaults. The type of the default
 * value steers both reading and writing, so it has to be set before a value is assigned.
 */
#include "UI/Settings/StoredSetting.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "Platform/CFormat.h"
#include "Platform/UserDefaults.h"

StoredSetting::StoredSetting(QObject* parent) : QObject(parent) {}

// Another key means another stored value, so valueChanged is sent as well.
void StoredSetting::setKey(const QString& key)
{
    if (m_key == key)
        return;
    m_key = key;
    Q_EMIT keyChanged();
    Q_EMIT valueChanged();
}

void StoredSetting::setDefaultValue(const QVariant& value)
{
    if (m_defaultValue == value)
        return;
    m_defaultValue = value;
    Q_EMIT defaultValueChanged();
    Q_EMIT valueChanged();
}

// Any other type, including an unset default, is treated as a number.
bool StoredSetting::isBoolean() const
{
    return m_defaultValue.typeId() == QMetaType::Bool;
}

QVariant StoredSetting::value() const
{
    const UserDefaults& defaults = UserDefaults::standard();
    if (m_key.isEmpty() || !defaults.contains(m_key))
        return m_defaultValue;
    if (isBoolean())
        return defaults.boolValue(m_key);
    return defaults.doubleValue(m_key);
}

void StoredSetting::setValue(const QVariant& value)
{
    if (m_key.isEmpty())
        return;
    UserDefaults& defaults = UserDefaults::standard();
    if (isBoolean())
        defaults.setBool(m_key, value.toBool());
    else
        defaults.setDouble(m_key, value.toDouble());
    Q_EMIT valueChanged();
}

namespace {

// The whole part of v, or none when it is not finite or does not fit a
// signed 64-bit integer.
std::optional<qint64> wholePart(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double whole = std::trunc(value);
    // 2^63 is exactly representable; every double below it fits.
    constexpr double limit = 9223372036854775808.0;
    // The lower test is not strict because -2^63 itself fits. Casting a double outside the range
    // would be undefined behaviour.
    if (whole >= limit || whole < -limit)
        return std::nullopt;
    return static_cast<qint64>(whole);
}

// The text of a value that has no whole part to show.
QString unshowable(const char* unit)
{
    return QStringLiteral("--") + QLatin1String(unit);
}

} // namespace

// NaN and infinity survive the multiplication and show as "--%".
QString SettingsFormat::percentText(double value)
{
    const auto whole = wholePart(value * 100);
    return whole ? qcformat("%lld%%", static_cast<long long>(*whole)) : unshowable("%");
}

QString SettingsFormat::wholeSecondsText(double value)
{
    const auto whole = wholePart(value);
    return whole ? qcformat("%llds", static_cast<long long>(*whole)) : unshowable("s");
}

QString SettingsFormat::oneDecimalText(double value)
{
    return qcformat("%.1fs", value);
}

// Needs from <= to, as std::clamp does.
double SettingsFormat::snapped(double value, double from, double to, double step)
{
    if (!std::isfinite(value))
        return from;
    double v = std::clamp(value, from, to);
    if (step > 0) {
        // From 0 to 10 in steps of 4, 10 rounds to 3 steps, which is 12 and past the end, so one
        // step is taken off and 8 results.
        v = from + std::round((v - from) / step) * step;
        if (v > to)
            v -= step;
    }
    return v;
}
