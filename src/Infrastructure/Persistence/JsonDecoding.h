#pragma once

#include <exception>
#include <optional>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// Stored JSON that does not decode: what went wrong and where.
class DecodingError : public std::exception
{
public:
    enum class Kind { dataCorrupted, keyNotFound, typeMismatch };
    DecodingError(Kind kind, QString path, QString detail);

    Kind kind() const { return m_kind; }
    // keyNotFound(path: "[0].duration", "no value for the key")
    QString printed() const;
    const char* what() const noexcept override { return "stored data does not decode"; }

private:
    Kind m_kind;
    QString m_path;
    QString m_detail;
};

// Reads JSON the way the stored data was written: every member required unless
// said otherwise (null counts as missing), members nobody knows ignored, each
// value of exactly its JSON type. Each read throws DecodingError naming the
// path of the value, built from the path of its container.
namespace JsonReader {

QJsonDocument parse(const QByteArray& data);
QJsonArray array(const QJsonDocument& doc);
QJsonArray array(const QJsonValue& v, const QString& path);
QJsonObject object(const QJsonValue& v, const QString& path);
QJsonValue member(const QJsonObject& o, const QString& key, const QString& path);
QString string(const QJsonObject& o, const QString& key, const QString& path);
double number(const QJsonObject& o, const QString& key, const QString& path);
bool boolean(const QJsonObject& o, const QString& key, const QString& path);
// A whole number within the signed 64-bit range.
qint64 integer(const QJsonObject& o, const QString& key, const QString& path);
// A number within the single-precision range, rounded to single precision.
float singleFloat(const QJsonValue& v, const QString& path);
// The UUID in its canonical upper-case text.
QString uuid(const QJsonObject& o, const QString& key, const QString& path);
QString url(const QJsonObject& o, const QString& key, const QString& path);
// Absent or null: none. Otherwise strict Base64 with padding.
std::optional<QByteArray> optionalData(const QJsonObject& o, const QString& key, const QString& path);

// "[3]", the path of an array element.
QString indexPath(qsizetype i);

} // namespace JsonReader
