/*
 * Builds the filter list from fixed ranges and defaults, then lets callers change it by position.
 * The constructor puts defaultFilters() into m_filters; the setters write there and emit
 * filtersChanged(), the signal on which users of the filters property read filterRows() again. No
 * method here adds, removes or reorders entries, so a position found with indexOf() stays valid
 * for the life of the object.
 */
#include "Features/Filter/FilterManager.h"

#include <QVariant>

namespace {

StandardFilter filter(const char* id, const char* name, FilterParameter parameter)
{
    StandardFilter f;
    f.id = QString::fromLatin1(id);
    f.name = QString::fromLatin1(name);
    f.parameters = {std::move(parameter)};
    return f;
}

// The one value argument fills both the starting value and the default: contrast starts at 1 and
// resets to 1. The list is positional and must follow the field order of FilterParameter.
FilterParameter parameter(const char* id, const char* name, float value, float minValue, float maxValue)
{
    return {QString::fromLatin1(id), QString::fromLatin1(name), value, minValue, maxValue, value};
}

} // namespace

FilterManager::FilterManager(QObject* parent) : QObject(parent), m_filters(defaultFilters()) {}

QList<StandardFilter> FilterManager::defaultFilters()
{
    return {
        filter("brightness", "Brightness", parameter("value", "Brightness", 0, -1, 1)),
        filter("contrast", "Contrast", parameter("value", "Contrast", 1, 0, 3)),
        filter("saturation", "Saturation", parameter("value", "Saturation", 1, 0, 3)),
        filter("sharpen", "Sharpen", parameter("amount", "Amount", 0, 0, 2)),
        filter("deband", "Deband", parameter("threshold", "Threshold", 48, 0, 128)),
    };
}

int FilterManager::indexOf(const QString& filterId) const
{
    for (int i = 0; i < m_filters.size(); ++i) {
        if (m_filters.at(i).id == filterId)
            return i;
    }
    return -1;
}

void FilterManager::setEnabled(int filterIndex, bool enabled)
{
    if (filterIndex < 0 || filterIndex >= m_filters.size())
        return;
    m_filters[filterIndex].isEnabled = enabled;
    Q_EMIT filtersChanged();
}

void FilterManager::setParameterValue(int filterIndex, int parameterIndex, float value)
{
    if (filterIndex < 0 || filterIndex >= m_filters.size())
        return;
    QList<FilterParameter>& parameters = m_filters[filterIndex].parameters;
    if (parameterIndex < 0 || parameterIndex >= parameters.size())
        return;
    parameters[parameterIndex].value = value;
    Q_EMIT filtersChanged();
}

// Goes through the public setters, so five filters with one parameter each give ten signals, and a
// direct listener can see a half-reset list in between.
void FilterManager::resetAll()
{
    for (int i = 0; i < m_filters.size(); ++i) {
        setEnabled(i, false);
        for (int p = 0; p < m_filters.at(i).parameters.size(); ++p)
            setParameterValue(i, p, m_filters.at(i).parameters.at(p).defaultValue);
    }
}

QVariantList FilterManager::filterRows() const
{
    QVariantList rows;
    for (const StandardFilter& f : m_filters)
        rows << QVariant::fromValue(f);
    return rows;
}
