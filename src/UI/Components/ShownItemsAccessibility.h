#pragma once

// Screen readers learn only of the items on screen: a hidden item, one at
// opacity 0 or one inside such an item is left out of the accessibility
// tree of Qt Quick windows, together with everything inside it. Qt itself
// lists every item that has an accessible role, shown or not.
namespace ShownItemsAccessibility {

// Once per process, before the first window is asked for its tree.
void install();

} // namespace ShownItemsAccessibility
