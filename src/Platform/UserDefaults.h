#pragma once

#include <optional>

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// The user defaults: one settings file (~/.config/TavrelPlayer/TavrelPlayer.conf)
// read with the reading rules its callers expect: a key is either
// absent or present, a number that does not parse reads 0, a Boolean reads true
// for "true"/"yes" or a non-zero number, and data values are byte arrays.
class UserDefaults
{
public:
    static UserDefaults& standard();

    bool contains(const QString& key) const;
    QVariant object(const QString& key) const;

    float floatValue(const QString& key) const;
    double doubleValue(const QString& key) const;
    qint64 integerValue(const QString& key) const;
    bool boolValue(const QString& key) const;
    std::optional<QString> stringValue(const QString& key) const;
    QByteArray dataValue(const QString& key) const;

    void setValue(const QString& key, const QVariant& value);
    void setFloat(const QString& key, float value);
    void setDouble(const QString& key, double value);
    void setBool(const QString& key, bool value);
    void remove(const QString& key);

    // A dictionary of plain values kept as a group of keys (the window frame).
    std::optional<QVariantMap> dictionary(const QString& key) const;
    void setDictionary(const QString& key, const QVariantMap& values);

    // Rereads the file; tests use it after writing the file behind our back.
    void reload();

    QString fileName() const;

private:
    UserDefaults();
    std::unique_ptr<QSettings> m_settings;
};

// Number parsing shared by the readers: C-locale, whole text, finite or not.
std::optional<double> parseDefaultsNumber(const QVariant& value);
