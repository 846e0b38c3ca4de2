/*
 * Reads the state before changing it, and the else keeps a state that play() has just set from
 * being paused again.
 */
#include "Core/Engine/PlayPauseToggle.h"

#include "Core/Engine/PlaybackEngine.h"

void togglePlayPause(PlaybackEngine& engine)
{
    if (engine.state() == PlayerState::paused()) {
        engine.play();
        engine.osd()->show(OSDMessage::playing(), PlaybackEngine::kPlayingMessageSeconds);
    } else if (engine.state() == PlayerState::playing()) {
        engine.pause();
        engine.osd()->show(OSDMessage::paused(), PlaybackEngine::kMessageSeconds);
    }
}
