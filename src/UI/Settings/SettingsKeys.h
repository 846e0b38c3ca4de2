#pragma once

// Keys of the settings window in the user defaults. No defaults are registered:
// a key the user never changed is absent and reads as 0.
namespace SettingsKeys {
inline constexpr const char* kResumePlayback = "resumePlayback";
inline constexpr const char* kAutoPlayOnOpen = "autoPlayOnOpen";
inline constexpr const char* kPreventSleep = "preventSleep";
inline constexpr const char* kDefaultVolume = "defaultVolume";
inline constexpr const char* kSeekSmallStep = "seekSmallStep";
inline constexpr const char* kSeekLargeStep = "seekLargeStep";
inline constexpr const char* kHardwareDecoding = "hardwareDecoding";
inline constexpr const char* kControlBarOpacity = "controlBarOpacity";
inline constexpr const char* kControlsAutoHideDelay = "controlsAutoHideDelay";
inline constexpr const char* kOsdDuration = "osdDuration";
} // namespace SettingsKeys
