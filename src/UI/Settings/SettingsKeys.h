#pragma once

// Keys of the settings window in the user defaults. No defaults are registered:
// a key the user never changed is absent and reads as 0.
namespace SettingsKeys {
inline constexpr const char* kSeekSmallStep = "seekSmallStep";
inline constexpr const char* kSeekLargeStep = "seekLargeStep";
} // namespace SettingsKeys
