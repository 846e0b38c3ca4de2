#pragma once

#include <QList>
#include <QObject>
#include <QVariantList>

#include "Features/Filter/StandardFilter.h"

// The five video filters (brightness, contrast, saturation, sharpen, deband),
// always in this order. Only the switches and the parameter values change;
// every change notifies, also when it stores the value already there. The
// model never talks to mpv: the engine's syncFiltersToMPV() does.
class FilterManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList filters READ filterRows NOTIFY filtersChanged)

public:
    explicit FilterManager(QObject* parent = nullptr);

    // The initial list, every filter off with its parameters at their defaults.
    static QList<StandardFilter> defaultFilters();

    const QList<StandardFilter>& filters() const { return m_filters; }

    // Position of the first filter with this id, or -1.
    int indexOf(const QString& filterId) const;

    // Out-of-range positions change nothing.
    Q_INVOKABLE void setEnabled(int filterIndex, bool enabled);
    Q_INVOKABLE void setParameterValue(int filterIndex, int parameterIndex, float value);

    // Every filter off, every parameter back to its default, one change at a time.
    Q_INVOKABLE void resetAll();

Q_SIGNALS:
    void filtersChanged();

private:
    QVariantList filterRows() const;

    QList<StandardFilter> m_filters;
};
