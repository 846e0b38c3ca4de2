/*
 * Reads typed values out of JSON and throws DecodingError at the first one that is missing or of
 * the wrong kind. A caller starts with parse(), takes the top-level array or object and hands each
 * element's path down, so that an error names the exact place. Most typed readers go through
 * member(), which treats null like a missing key; optionalData() returns nullopt for both instead.
 * Nothing is kept between calls.
 */
#include "Infrastructure/Persistence/JsonDecoding.h"

#include <cmath>
#include <limits>

#include "Infrastructure/Persistence/DatabaseEncoding.h"

namespace {

// Backslashes are doubled first; in the other order the ones added before quotes would be doubled
// as well. a"b becomes "a\"b".
QString quoted(const QString& s)
{
    QString e = s;
    e.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + e + QLatin1Char('"');
}

QString memberPath(const QString& path, const QString& key)
{
    return path + QLatin1Char('.') + key;
}

DecodingError mismatch(const QString& path, const char* detail)
{
    return {DecodingError::Kind::typeMismatch, path, QString::fromLatin1(detail)};
}

DecodingError corrupted(const QString& path, const char* detail)
{
    return {DecodingError::Kind::dataCorrupted, path, QString::fromLatin1(detail)};
}

// Checks length, alphabet and padding. "QQ==" passes; "QQ=" fails on its length, "Q===" because a
// '=' stands before the last two places, and "QQ=A" because a letter follows the padding.
bool isStrictBase64(const QByteArray& text)
{
    if (text.size() % 4 != 0)
        return false;
    qsizetype padding = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+'
                              || c == '/';
        if (c == '=') {
            ++padding;
            if (i < text.size() - 2)
                return false;
        } else if (!alphabet || padding > 0) {
            return false;
        }
    }
    return padding <= 2;
}

} // namespace

DecodingError::DecodingError(Kind kind, QString path, QString detail)
    : m_kind(kind), m_path(std::move(path)), m_detail(std::move(detail))
{
}

// Gives text such as typeMismatch(path: "[2].title", "expected a string").
QString DecodingError::printed() const
{
    const char* name = m_kind == Kind::dataCorrupted ? "dataCorrupted"
                       : m_kind == Kind::keyNotFound ? "keyNotFound"
                                                     : "typeMismatch";
    return QString::fromLatin1(name) + QStringLiteral("(path: ") + quoted(m_path) + QStringLiteral(", ")
           + quoted(m_detail) + QLatin1Char(')');
}

namespace JsonReader {

// Errors here carry an empty path, since they concern the whole text.
QJsonDocument parse(const QByteArray& data)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError)
        throw DecodingError(DecodingError::Kind::dataCorrupted, QString(),
                            QStringLiteral("not valid JSON: ") + error.errorString());
    return doc;
}

QJsonArray array(const QJsonDocument& doc)
{
    if (!doc.isArray())
        throw mismatch(QString(), "expected an array");
    return doc.array();
}

QJsonArray array(const QJsonValue& v, const QString& path)
{
    if (!v.isArray())
        throw mismatch(path, "expected an array");
    return v.toArray();
}

QJsonObject object(const QJsonValue& v, const QString& path)
{
    if (!v.isObject())
        throw mismatch(path, "expected an object");
    return v.toObject();
}

// A null value is reported as keyNotFound, so the typed readers raise typeMismatch only for a
// value that is really there.
QJsonValue member(const QJsonObject& o, const QString& key, const QString& path)
{
    const auto it = o.constFind(key);
    if (it == o.constEnd() || it->isNull())
        throw DecodingError(DecodingError::Kind::keyNotFound, memberPath(path, key),
                            QStringLiteral("no value for the key"));
    return *it;
}

QString string(const QJsonObject& o, const QString& key, const QString& path)
{
    const QJsonValue v = member(o, key, path);
    if (!v.isString())
        throw mismatch(memberPath(path, key), "expected a string");
    return v.toString();
}

double number(const QJsonObject& o, const QString& key, const QString& path)
{
    const QJsonValue v = member(o, key, path);
    if (!v.isDouble())
        throw mismatch(memberPath(path, key), "expected a number");
    return v.toDouble();
}

bool boolean(const QJsonObject& o, const QString& key, const QString& path)
{
    const QJsonValue v = member(o, key, path);
    if (!v.isBool())
        throw mismatch(memberPath(path, key), "expected true or false");
    return v.toBool();
}

// Accepts whole numbers however they are written: 3.0 gives 3, while 2.5 is refused because trunc
// makes it 2. The bound is symmetric, so -2^63 is refused too.
qint64 integer(const QJsonObject& o, const QString& key, const QString& path)
{
    const double d = number(o, key, path);
    // 2^63 is the first double beyond the range; every double below it in
    // magnitude converts exactly.
    if (!(std::trunc(d) == d) || !(std::fabs(d) < 9223372036854775808.0))
        throw corrupted(memberPath(path, key), "not a 64-bit integer");
    return static_cast<qint64>(d);
}

// Takes the value itself, not an object and key, so path must already name the value.
float singleFloat(const QJsonValue& v, const QString& path)
{
    if (!v.isDouble())
        throw mismatch(path, "expected a number");
    // Numbers up to half a unit beyond the largest float still round to it:
    // that is how the largest float is written in its shortest form.
    constexpr double kLimit = static_cast<double>(std::numeric_limits<float>::max()) + 0x1p103;
    const double d = v.toDouble();
    // The comparison is strict because the limit itself would round to infinity. 3.4028235e38 lies
    // just above the largest float and passes; 3.5e38 is refused.
    if (!(std::fabs(d) < kLimit))
        throw corrupted(path, "number does not fit a 32-bit float");
    return static_cast<float>(d);
}

// Returns the id in upper case whatever the input used, so two spellings of one id meet as the
// same key in the database.
QString uuid(const QJsonObject& o, const QString& key, const QString& path)
{
    const auto id = DatabaseEncoding::parseUuid(string(o, key, path));
    if (!id)
        throw corrupted(memberPath(path, key), "not a UUID");
    return DatabaseEncoding::uuidString(*id);
}

// The parsed URL serves only as a check; the text is returned as it was written, without
// re-encoding.
QString url(const QJsonObject& o, const QString& key, const QString& path)
{
    const QString text = string(o, key, path);
    if (!DatabaseEncoding::parseUrl(text))
        throw corrupted(memberPath(path, key), "not a URL");
    return text;
}

// Absent and null both mean no data; a value that is present but unusable still throws.
std::optional<QByteArray> optionalData(const QJsonObject& o, const QString& key, const QString& path)
{
    const auto it = o.constFind(key);
    if (it == o.constEnd() || it->isNull())
        return std::nullopt;
    if (!it->isString())
        throw mismatch(memberPath(path, key), "expected a Base64 string");
    const QByteArray text = it->toString().toLatin1();
    // Checked before decoding because fromBase64 by default skips characters outside the alphabet,
    // and damaged text would yield wrong bytes instead of an error.
    if (it->toString().size() != text.size() || !isStrictBase64(text))
        throw corrupted(memberPath(path, key), "not valid Base64");
    return QByteArray::fromBase64(text);
}

QString indexPath(qsizetype i)
{
    return QStringLiteral("[%1]").arg(i);
}

} // namespace JsonReader
