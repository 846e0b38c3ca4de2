/*
 * Turns one file's adjustments into compact JSON text and back. Writing builds the string by hand,
 * which fixes the order of the members, and gives up at the first number that is not finite.
 * Reading starts in fromJson, which parses the text and hands the root to decode; decode throws at
 * the first member it cannot accept, and fromJson turns that into an empty result.
 */
#include "Core/Model/PerFileSettings.h"

#include <charconv>
#include <cmath>
#include <string>

#include "Infrastructure/Persistence/JsonDecoding.h"
#include "Platform/CFormat.h"

namespace {

void appendString(std::string& out, const QString& text)
{
    out += '"';
    for (const char c : text.toStdString()) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            out += cformat("\\u%04x", byte);
        } else {
            out += c;
        }
    }
    out += '"';
}

bool appendNumber(std::string& out, double value)
{
    if (!std::isfinite(value))
        return false;
    char buffer[32];
    // to_chars writes the shortest text that reads back as the same double, whatever the locale,
    // so 0.1 stays 0.1. It adds no terminator, hence the end taken from result.ptr, and 32 bytes
    // are enough for any double.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
    return true;
}

bool appendNumber(std::string& out, float value)
{
    if (!std::isfinite(value))
        return false;
    out += shortestText(value);
    return true;
}

} // namespace

bool PerFileSettings::isAllDefaults() const
{
    // A NaN delay fails the comparison and so counts as an adjustment, while -0.0 equals 0 and
    // does not.
    if (rotation != 0 || !(audioDelay == 0))
        return false;
    for (const FilterState& f : filters) {
        if (f.isEnabled)
            return false;
    }
    return true;
}

std::optional<QByteArray> PerFileSettings::toJson() const
{
    std::string out = "{\"rotation\":" + std::to_string(rotation) + ",\"filters\":[";
    for (qsizetype i = 0; i < filters.size(); ++i) {
        const FilterState& f = filters.at(i);
        if (i > 0)
            out += ',';
        out += "{\"id\":";
        appendString(out, f.id);
        out += f.isEnabled ? ",\"isEnabled\":true" : ",\"isEnabled\":false";
        out += ",\"parameters\":{";
        for (qsizetype p = 0; p < f.parameters.size(); ++p) {
            if (p > 0)
                out += ',';
            appendString(out, f.parameters.at(p).first);
            out += ':';
            // Leaving here drops the half-built text, so a caller gets whole JSON or nothing.
            if (!appendNumber(out, f.parameters.at(p).second))
                return std::nullopt;
        }
        out += "}}";
    }
    out += "],\"audioDelay\":";
    if (!appendNumber(out, audioDelay))
        return std::nullopt;
    out += '}';
    return QByteArray::fromStdString(out);
}

PerFileSettings PerFileSettings::decode(const QJsonValue& value, const QString& path)
{
    using namespace JsonReader;
    const QJsonObject o = object(value, path);
    PerFileSettings s;
    s.rotation = integer(o, QStringLiteral("rotation"), path);
    const QString filtersPath = path + QStringLiteral(".filters");
    const QJsonArray filterValues = array(member(o, QStringLiteral("filters"), path), filtersPath);
    s.audioDelay = number(o, QStringLiteral("audioDelay"), path);

    for (qsizetype i = 0; i < filterValues.size(); ++i) {
        const QString fpath = filtersPath + indexPath(i);
        const QJsonObject f = object(filterValues.at(i), fpath);
        FilterState state;
        state.id = string(f, QStringLiteral("id"), fpath);
        state.isEnabled = boolean(f, QStringLiteral("isEnabled"), fpath);
        const QString ppath = fpath + QStringLiteral(".parameters");
        const QJsonObject parameters = object(member(f, QStringLiteral("parameters"), fpath), ppath);
        // Keys in a QJsonObject are unique, which keeps each parameter id to one entry.
        for (auto it = parameters.constBegin(); it != parameters.constEnd(); ++it)
            state.parameters.append({it.key(), singleFloat(it.value(), ppath + QLatin1Char('.') + it.key())});
        s.filters.append(state);
    }
    return s;
}

std::optional<PerFileSettings> PerFileSettings::fromJson(const QByteArray& json)
{
    try {
        const QJsonDocument doc = JsonReader::parse(json);
        const QJsonValue value = doc.isObject() ? QJsonValue(doc.object())
                                 : doc.isArray() ? QJsonValue(doc.array())
                                                 : QJsonValue();
        // With an empty path for the root, the paths below it begin with a dot, as in ".filters".
        return decode(value, QString());
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}
