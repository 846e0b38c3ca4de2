#pragma once

#include <utility>

// Stores a value and tells whether it differed from the stored one; observers
// are notified only then. A NaN never equals anything, so storing one always
// counts as a change.
template <typename T, typename U>
bool assignIfChanged(T& field, U&& value)
{
    const bool changed = !(field == value);
    field = std::forward<U>(value);
    return changed;
}
