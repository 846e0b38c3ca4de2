#pragma once

#include <QDir>
#include <QUrl>

#include "Core/Engine/MPVDecoder.h"
#include "Core/Engine/PlaybackEngine.h"
#include "support/TestSupport.h"

namespace testsupport {

// mpv reports the target as its position from the start of a seek; this is
// false once the frame there is shown.
inline bool mpvSeeking(PlaybackEngine& engine)
{
    int v = -1;
    mpv_get_property(engine.decoder()->mpv(), "seeking", MPV_FORMAT_FLAG, &v);
    return v != 0;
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
