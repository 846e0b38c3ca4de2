#pragma once

#include <optional>

// The main screen's extended-dynamic-range headroom (the largest colour
// component value it can show, 1.0 for a standard screen); none when the
// application has no screen. Linux desktops report no HDR headroom through Qt,
// so a present screen reads 1.0.
std::optional<double> mainScreenHeadroom();
