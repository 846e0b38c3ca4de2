/*
 * Presents a playback engine to the control bar as simple values and passes the bar's commands on
 * to it. setEngine() ties the signals of the engine and its parts to this model's own signals. The
 * getters keep no copies but ask the engine at every call, so a signal only says that it is time
 * to read again. Without an engine the values are zero, false or empty and the commands do
 * nothing.
 */
#include "UI/Player/ControlBarModel.h"

#include <cmath>

#include "Core/Engine/MPVDecoder.h"
#include "Core/Engine/PlaybackEngine.h"
#include "UI/Components/ControlMath.h"

ControlBarModel::ControlBarModel(QObject* parent) : QObject(parent) {}

void ControlBarModel::setEngine(PlaybackEngine* engine)
{
    if (m_engine == engine)
        return;
    // Connections to the former engine have to go first, or its signals would keep announcing
    // changes that the getters no longer reflect.
    for (const auto& c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_engine = engine;
    if (engine) {
        // Connects a signal straight to changed() and remembers the connection, so that the next
        // setEngine() can undo it.
        auto follow = [this](auto* sender, auto signal) {
            m_connections << connect(sender, signal, this, &ControlBarModel::changed);
        };
        follow(engine, &PlaybackEngine::stateChanged);
        follow(engine, &PlaybackEngine::durationChanged);
        // durationChanged is in both groups, so a new duration emits changed() as well as
        // positionChanged().
        for (auto signal : {&PlaybackEngine::currentTimeChanged, &PlaybackEngine::durationChanged,
                            &PlaybackEngine::progressChanged})
            m_connections << connect(engine, signal, this, &ControlBarModel::positionChanged);
        follow(engine, &PlaybackEngine::playbackRateChanged);
        follow(engine, &PlaybackEngine::videoRotationChanged);
        follow(engine, &PlaybackEngine::currentURLChanged);
        // The parts are looked up once, at this point, and the getters below rely on an engine
        // having them. A part exchanged later within the same engine would not be followed.
        follow(engine->filters(), &FilterManager::filtersChanged);
        follow(engine->decoder(), &MPVDecoder::audioDelayChanged);
        follow(engine->bookmarks(), &BookmarkManager::bookmarksChanged);
        follow(engine->tracks(), &TrackManager::audioTracksChanged);
        follow(engine->tracks(), &TrackManager::subtitleTracksChanged);
        follow(engine->tracks(), &TrackManager::currentSubtitleIDChanged);
        follow(engine->playlist(), &PlaylistManager::itemsChanged);
        follow(engine->playlist(), &PlaylistManager::currentIndexChanged);
        follow(engine->abLoop(), &ABLoopManager::pointAChanged);
        follow(engine->abLoop(), &ABLoopManager::pointBChanged);
    }
    // Emitted for a null engine too, so that readers drop the former engine's values.
    Q_EMIT engineChanged();
    Q_EMIT changed();
    Q_EMIT positionChanged();
}

bool ControlBarModel::isPlaying() const
{
    return m_engine && m_engine->state().kind() == PlayerState::Kind::Playing;
}

double ControlBarModel::currentTime() const
{
    return m_engine ? m_engine->currentTime() : 0;
}

double ControlBarModel::duration() const
{
    return m_engine ? controlmath::usableDuration(m_engine->duration()) : 0;
}

double ControlBarModel::progress() const
{
    // A positive duration() also proves that there is an engine, since it returns 0 without one;
    // that is why m_engine needs no test of its own.
    return duration() > 0 ? m_engine->progress() : 0;
}

bool ControlBarModel::showsRate() const
{
    return m_engine && m_engine->playbackRate() != 1.0f;
}

QString ControlBarModel::rateText() const
{
    return m_engine ? controlmath::rateText(m_engine->playbackRate()) : QString();
}

bool ControlBarModel::hasActiveAdjustments() const
{
    if (!m_engine)
        return false;
    // One enabled filter settles the answer; rotation and audio delay count only when there is
    // none.
    for (const auto& filter : m_engine->filters()->filters())
        if (filter.isEnabled)
            return true;
    // The audio delay is a plain value of the decoder: it is read again at
    // every change above, which the position updates bring many times a second.
    return m_engine->videoRotation() != 0 || m_engine->decoder()->audioDelay() != 0;
}

QList<double> ControlBarModel::bookmarkTimes() const
{
    QList<double> times;
    // Bookmarks are looked up by the current URL, so without one the list stays empty.
    if (!m_engine || m_engine->currentURL().isEmpty())
        return times;
    for (const auto& b : m_engine->bookmarks()->bookmarks(m_engine->currentURL()))
        times << b.time;
    return times;
}

bool ControlBarModel::showsTracks() const
{
    // One subtitle track is enough, but audio counts only from the second track on: a file with a
    // single audio track and no subtitles gives false.
    return m_engine && (!m_engine->tracks()->subtitleTracks().isEmpty() || m_engine->tracks()->audioTracks().size() >= 2);
}

bool ControlBarModel::subtitleOn() const
{
    // ID 0 stands for no subtitle selected.
    return m_engine && m_engine->tracks()->currentSubtitleID() != 0;
}

bool ControlBarModel::showsPlaylist() const
{
    return m_engine && m_engine->playlist()->currentIndex().has_value() && !m_engine->playlist()->items().isEmpty();
}

QVariant ControlBarModel::loopA() const
{
    // The test asks whether the point is set, not what its time is: a loop point at 0 s is a valid
    // QVariant, a missing one an invalid QVariant.
    return m_engine && m_engine->abLoop()->pointA() ? QVariant(*m_engine->abLoop()->pointA()) : QVariant();
}

QVariant ControlBarModel::loopB() const
{
    return m_engine && m_engine->abLoop()->pointB() ? QVariant(*m_engine->abLoop()->pointB()) : QVariant();
}

void ControlBarModel::playPause()
{
    if (!m_engine)
        return;
    // The state is read once, before the command, and decides both the action and its message. In
    // states other than paused and playing the button does nothing and shows no message.
    switch (m_engine->state().kind()) {
    case PlayerState::Kind::Paused:
        m_engine->play();
        m_engine->osd()->show(OSDMessage::playing(), PlaybackEngine::kPlayingMessageSeconds);
        break;
    case PlayerState::Kind::Playing:
        m_engine->pause();
        m_engine->osd()->show(OSDMessage::paused(), PlaybackEngine::kMessageSeconds);
        break;
    default:
        break;
    }
}

void ControlBarModel::seek(double time)
{
    // A seek is handed over as scrubEnded(), the closing step of a scrub, and is dropped unless
    // the engine is playing or paused. scrubBegan() and scrub() are passed on without that
    // condition.
    if (m_engine && m_engine->state().isPlayingOrPaused())
        m_engine->scrubEnded(time);
}

void ControlBarModel::scrubBegan()
{
    if (m_engine)
        m_engine->scrubBegan();
}

void ControlBarModel::scrub(double time)
{
    if (m_engine)
        m_engine->scrub(time);
}

void ControlBarModel::cyclePlaybackRate()
{
    // The new rate is not stored here: showsRate() and rateText() read it from the engine after
    // playbackRateChanged.
    if (m_engine)
        m_engine->cyclePlaybackRate();
}
