/*
 * Converts between in-memory values and what the tables hold: times to and from seconds since
 * 2001, ids and URLs to and from text. The functions keep no state, and the two parsers return
 * nullopt for text they refuse, so a caller has to test the result.
 */
#include "Infrastructure/Persistence/DatabaseEncoding.h"

#include <chrono>
#include <cctype>
#include <cmath>

#include "Platform/CFormat.h"

namespace DatabaseEncoding {

double now()
{
    using namespace std::chrono;
    const auto us = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    return static_cast<double>(us) / 1e6 - kReferenceDateOffset;
}

QDateTime toDateTime(double referenceSeconds)
{
    // NaN and infinity have no calendar date, so they give an invalid QDateTime.
    if (!std::isfinite(referenceSeconds))
        return {};
    const double ms = (referenceSeconds + kReferenceDateOffset) * 1000.0;
    // Rounds down on both sides of 1970: -0.5 ms becomes -1, not 0.
    return QDateTime::fromMSecsSinceEpoch(truncateToInt<qint64>(std::floor(ms)), Qt::UTC);
}

double fromDateTime(const QDateTime& dateTime)
{
    return static_cast<double>(dateTime.toMSecsSinceEpoch()) / 1000.0 - kReferenceDateOffset;
}

QString uuidString(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> parseUuid(const QString& text)
{
    if (text.size() != 36)
        return std::nullopt;
    for (int i = 0; i < 36; ++i) {
        const QChar c = text.at(i);
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != QLatin1Char('-'))
                return std::nullopt;
        } else if (!std::isxdigit(static_cast<unsigned char>(c.toLatin1())) || c.unicode() > 0x7f) {
            return std::nullopt;
        }
    }
    const QUuid id = QUuid::fromString(text);
    // fromString reports failure as a null id, so a null result counts only when the text spells
    // that id.
    if (id.isNull() && text != QLatin1String("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;
    return id;
}

QString urlString(const QUrl& url)
{
    return url.toString(QUrl::FullyEncoded);
}

std::optional<QUrl> parseUrl(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

} // namespace DatabaseEncoding
