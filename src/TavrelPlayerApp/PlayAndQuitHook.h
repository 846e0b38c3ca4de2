#pragma once

class TavrelPlayerApp;

// For tests and the start-up benchmark only: when the environment variable
// TAVREL_PLAY_AND_QUIT names a media file, the application loads it at
// launch, plays until the window has shown a few frames, and quits as if the
// user had quit (exit status 0). Failing to load exits with status 2.
namespace PlayAndQuitHook {

inline constexpr const char* kVariable = "TAVREL_PLAY_AND_QUIT";

void installIfRequested(TavrelPlayerApp& app);

} // namespace PlayAndQuitHook
