#pragma once

#include <QMetaType>
#include <QString>

// One adjustable value of a video filter, with the range its editors keep to
// and the neutral value sent while the filter is off.
struct FilterParameter
{
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(float value MEMBER value)
    Q_PROPERTY(float minValue MEMBER minValue CONSTANT)
    Q_PROPERTY(float maxValue MEMBER maxValue CONSTANT)
    Q_PROPERTY(float defaultValue MEMBER defaultValue CONSTANT)

public:
    QString id;
    QString name;
    float value = 0;
    float minValue = 0;
    float maxValue = 0;
    float defaultValue = 0;

    // The value held within minValue...maxValue; a value that is not finite
    // gives defaultValue.
    float clamped(float v) const;

    bool operator==(const FilterParameter&) const = default;
};

Q_DECLARE_METATYPE(FilterParameter)
