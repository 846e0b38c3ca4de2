#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

#include "Features/Filter/FilterParameter.h"

// One of the fixed video adjustments: an on/off switch and its parameters, of
// which the first is the one mpv receives and the side panel edits.
struct StandardFilter
{
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(bool isEnabled MEMBER isEnabled)
    Q_PROPERTY(QList<FilterParameter> parameters MEMBER parameters)

public:
    QString id;
    QString name;
    bool isEnabled = false;
    QList<FilterParameter> parameters;

    bool operator==(const StandardFilter&) const = default;
};

Q_DECLARE_METATYPE(StandardFilter)
