#pragma once

class PlaybackEngine;

// The play/pause toggle as every control starts it (remote command, Touch
// Bar, picture-in-picture buttons): from paused it plays and shows "playing"
// for 0.8 s, from playing it pauses and shows "paused" for 1.5 s; in any
// other state it does nothing.
void togglePlayPause(PlaybackEngine& engine);
