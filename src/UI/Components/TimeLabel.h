#pragma once

#include <QString>

// Seconds as display text: "mm:ss" below an hour, "h:mm:ss" from an hour on,
// whole seconds cut off (negative counts as 0), "00:00" when not finite.
QString formatTime(double seconds);
