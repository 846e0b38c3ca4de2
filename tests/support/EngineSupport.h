#pragma once

#include <cmath>

#include <QDir>
#include <QUrl>

#include "Core/Engine/MPVDecoder.h"
#include "Core/Engine/PlaybackEngine.h"
#include "support/TestSupport.h"

namespace testsupport {

// mpv reports the target as its position from the start of a seek; this is
// false once the frame there is shown, and also before a queued seek starts.
inline bool mpvSeeking(PlaybackEngine& engine)
{
    int v = -1;
    mpv_get_property(engine.decoder()->mpv(), "seeking", MPV_FORMAT_FLAG, &v);
    return v != 0;
}

// True once mpv shows the frame at `time` (an exact seek's target). A seek
// that mpv has accepted may not have started yet: "seeking" alone is false
// then too, with the old position.
inline bool mpvShowsFrameAt(PlaybackEngine& engine, double time)
{
    double position = -1;
    if (mpv_get_property(engine.decoder()->mpv(), "time-pos", MPV_FORMAT_DOUBLE, &position) < 0)
        return false;
    return !mpvSeeking(engine) && std::abs(position - time) < 0.001;
}

// Loads the file and waits until mpv holds a decoded frame of it, paused.
inline bool loadPausedWithAFrame(PlaybackEngine& engine, const QUrl& url)
{
    waitFor(engine.load(url));
    if (engine.state() != PlayerState::playing())
        return false;
    engine.pause();
    const QString probe = QDir(scratchDir(QStringLiteral("probe"))).filePath(QStringLiteral("probe.png"));
    return waitUntil([&] { return engine.decoder()->takeScreenshot(probe); });
}

} // namespace testsupport
