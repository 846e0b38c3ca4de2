/*
 * Reads and writes settings through one QSettings object. The numeric readers share a path from
 * object() through parseDefaultsNumber(), and boolValue() checks for words before it joins them.
 * Writes sync at once, so the file does not lag behind. A dictionary is a group of child keys and
 * not a single value, which is why contains() looks for both forms.
 */
#include "Platform/UserDefaults.h"

#include <cstdlib>
#include <memory>

#include <QFile>
#include <QFileInfo>

#include "Platform/CFormat.h"

std::optional<double> parseDefaultsNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? 1.0 : 0.0;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double:
        return value.toDouble();
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        const QByteArray text = value.toString().trimmed().toUtf8();
        if (text.isEmpty())
            return std::nullopt;
        char* end = nullptr;
        const double v = std::strtod(text.constData(), &end);
        // The whole text has to be a number: "12" gives 12, but "12px" stops at the p and gives
        // nothing.
        if (end != text.constData() + text.size())
            return std::nullopt;
        return v;
    }
    default:
        return std::nullopt;
    }
}

UserDefaults& UserDefaults::standard()
{
    static UserDefaults instance;
    return instance;
}

UserDefaults::UserDefaults()
{
    reload();
}

void UserDefaults::reload()
{
    // The native form on Linux: ~/.config/TavrelPlayer/TavrelPlayer.conf.
    const auto open = [] {
        return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                           QStringLiteral("TavrelPlayer"), QStringLiteral("TavrelPlayer"));
    };
    m_settings = open();
    // Earlier builds wrote the same INI text as TavrelPlayer.ini beside it;
    // that file is taken over once so its values are not lost.
    const QString file = m_settings->fileName();
    const QString earlier = QFileInfo(file).path() + QStringLiteral("/TavrelPlayer.ini");
    // The move happens only while the new file is missing, so existing settings are not replaced.
    // The settings are then opened again to read the moved values.
    if (!QFileInfo::exists(file) && QFileInfo::exists(earlier) && QFile::rename(earlier, file))
        m_settings = open();
}

QString UserDefaults::fileName() const
{
    return m_settings->fileName();
}

bool UserDefaults::contains(const QString& key) const
{
    return m_settings->contains(key) || !dictionary(key).value_or(QVariantMap{}).isEmpty();
}

QVariant UserDefaults::object(const QString& key) const
{
    return m_settings->value(key);
}

float UserDefaults::floatValue(const QString& key) const
{
    return static_cast<float>(doubleValue(key));
}

double UserDefaults::doubleValue(const QString& key) const
{
    return parseDefaultsNumber(object(key)).value_or(0.0);
}

qint64 UserDefaults::integerValue(const QString& key) const
{
    // The number arrives as a double, which holds every whole number exactly only up to 2^53.
    return truncateToInt<qint64>(doubleValue(key));
}

bool UserDefaults::boolValue(const QString& key) const
{
    const QVariant v = object(key);
    // A Boolean from setBool() is text once reread from the file. "false" needs no test here: it
    // does not parse as a number, so the result is false.
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toLower();
        if (s == QLatin1String("true") || s == QLatin1String("yes"))
            return true;
    }
    const auto n = parseDefaultsNumber(v);
    return n && *n != 0.0;
}

std::optional<QString> UserDefaults::stringValue(const QString& key) const
{
    const QVariant v = object(key);
    if (!v.isValid() || !v.canConvert<QString>())
        return std::nullopt;
    return v.toString();
}

QByteArray UserDefaults::dataValue(const QString& key) const
{
    const QVariant v = object(key);
    // Text stored under the key gives empty data, not its bytes.
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    return {};
}

void UserDefaults::setValue(const QString& key, const QVariant& value)
{
    m_settings->setValue(key, value);
    m_settings->sync();
}

void UserDefaults::setFloat(const QString& key, float value)
{
    // The shortest text reads back as the same float.
    setValue(key, QString::fromStdString(shortestText(value)));
}

void UserDefaults::setDouble(const QString& key, double value)
{
    // Seventeen significant digits are enough to read back the same double: 0.1 is written as
    // 0.10000000000000001.
    setValue(key, QString::fromStdString(cformat("%.17g", value)));
}

void UserDefaults::setBool(const QString& key, bool value)
{
    setValue(key, value);
}

void UserDefaults::remove(const QString& key)
{
    m_settings->remove(key);
    m_settings->sync();
}

std::optional<QVariantMap> UserDefaults::dictionary(const QString& key) const
{
    // The group prefixes each key until endGroup(), so the empty case returns only after it. Left
    // open, it would shift later lookups: "volume" would be sought below this key.
    m_settings->beginGroup(key);
    const QStringList keys = m_settings->childKeys();
    QVariantMap map;
    for (const QString& k : keys)
        map.insert(k, m_settings->value(k));
    m_settings->endGroup();
    if (keys.isEmpty())
        return std::nullopt;
    return map;
}

void UserDefaults::setDictionary(const QString& key, const QVariantMap& values)
{
    // Clears the old group first, so entries absent from the new map do not survive: {x, y} stored
    // over {x, width} leaves no width. An empty map leaves nothing, and dictionary() then returns
    // none.
    m_settings->remove(key);
    m_settings->beginGroup(key);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        m_settings->setValue(it.key(), it.value());
    m_settings->endGroup();
    m_settings->sync();
}
