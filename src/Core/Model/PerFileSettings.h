#pragma once

#include <optional>
#include <utility>

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>

// The adjustments remembered for one media file: its rotation, the state of
// every video filter and its audio delay. Stored as compact JSON:
//   {"rotation":90,"filters":[{"id":"brightness","isEnabled":false,
//    "parameters":{"value":0}},...],"audioDelay":0}
// Members are written in this order; a reader takes any order and ignores
// members it does not know.
struct PerFileSettings
{
    struct FilterState
    {
        QString id;
        bool isEnabled = false;
        // Parameter id to value, in the order the filter lists its parameters;
        // each id at most once.
        QList<std::pair<QString, float>> parameters;

        bool operator==(const FilterState&) const = default;
    };

    qint64 rotation = 0;
    QList<FilterState> filters;
    double audioDelay = 0;

    // Rotation 0, no filter on and no audio delay; parameter values are not
    // looked at.
    bool isAllDefaults() const;

    // The JSON text; none when a number has no JSON form (not finite).
    std::optional<QByteArray> toJson() const;

    // Throws DecodingError naming the member at fault below `path`.
    static PerFileSettings decode(const QJsonValue& value, const QString& path);
    // None for text that is not JSON of this form.
    static std::optional<PerFileSettings> fromJson(const QByteArray& json);

    bool operator==(const PerFileSettings&) const = default;
};
