#pragma once

// The pointer's visibility, application-wide. GUI thread only.
namespace PointerCursor {

// Hides the pointer until the user next moves it.
void hideUntilMouseMoves();
// True while hidden by the call above.
bool isHidden();

} // namespace PointerCursor
