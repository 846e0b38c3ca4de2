#include "Core/Engine/PlaybackEngine.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "Core/Engine/MPVDecoder.h"
#include "Core/Engine/MPVNames.h"
#include "Platform/CFormat.h"

namespace {

constexpr std::array<float, 9> kRates = {0.25f, 0.5f, 0.75f, 1.0f, 1.25f, 1.5f, 2.0f, 3.0f, 4.0f};

// mpv takes its picture equalizer as whole numbers within -100...100 and
// refuses anything else, so the percentage is rounded and held there.
qint64 equalizerValue(float percent)
{
    return std::lround(std::clamp(percent, -100.0f, 100.0f));
}

// The unsharp amount as the shortest text that reads back as the same float,
// always with a fractional part ("0.5", "1.0", "1.25").
QString unsharpFilter(float amount)
{
    std::string text = shortestText(amount);
    if (text.find_first_of(".e") == std::string::npos)
        text += ".0";
    return QStringLiteral("unsharp=la=") + QString::fromStdString(text);
}

} // namespace

void PlaybackEngine::adjustVolume(float step)
{
    float v = m_volume + step;
    if (v > 1.0f)
        v = 1.0f;
    if (!(v >= 0.0f))
        v = 0.0f;
    setVolume(v);
}

void PlaybackEngine::cyclePlaybackRate()
{
    float next = 1.0f;
    const auto it = std::find(kRates.begin(), kRates.end(), m_playbackRate);
    if (it != kRates.end())
        next = kRates[static_cast<size_t>(it - kRates.begin() + 1) % kRates.size()];
    setPlaybackRate(next);
}

void PlaybackEngine::setRotation(qint64 degrees)
{
    applyRotation(degrees);
    m_osd->show(OSDMessage::text(qcformat("Rotation: %d°", m_videoRotation)), kMessageSeconds);
}

void PlaybackEngine::applyRotation(qint64 degrees)
{
    const int r = static_cast<int>(degrees % 360);
    setVideoRotation(r);
    // mpv takes 0...359 only; a negative rotation is the same turn from the
    // other side.
    m_decoder->setVideoRotation((r + 360) % 360);
    setNeedsFrameRefresh(true);
}

void PlaybackEngine::setAudioDelay(double seconds)
{
    const double d = std::isnan(seconds) ? -5.0 : std::max(std::min(seconds, 5.0), -5.0);
    applyAudioDelayLater(d);
    if (d != 0)
        m_osd->show(OSDMessage::text(qcformat("Audio delay: %s%.2fs", d > 0 ? "+" : "", d)), kMessageSeconds);
}

void PlaybackEngine::applyAudioDelayLater(double seconds)
{
    // Runs after the current work; several calls run in their order, so the
    // last value stays.
    QMetaObject::invokeMethod(
        this,
        [this, seconds] {
            m_decoder->setMPVDouble(mpvnames::kAudioDelay, seconds);
            m_decoder->setAudioDelay(seconds);
        },
        Qt::QueuedConnection);
}

void PlaybackEngine::syncFiltersToMPV()
{
    for (const StandardFilter& filter : m_filters->filters()) {
        if (filter.parameters.isEmpty())
            continue;
        const FilterParameter& p = filter.parameters.first();
        // Held within the parameter's range, so that every conversion below
        // is defined.
        const float v = p.clamped(filter.isEnabled ? p.value : p.defaultValue);

        if (filter.id == QLatin1String("brightness")) {
            m_decoder->setMPVInt64(mpvnames::kBrightness, equalizerValue(v * 100.0f));
        } else if (filter.id == QLatin1String("contrast")) {
            m_decoder->setMPVInt64(mpvnames::kContrast, equalizerValue((v - 1.0f) * 100.0f));
        } else if (filter.id == QLatin1String("saturation")) {
            m_decoder->setMPVInt64(mpvnames::kSaturation, equalizerValue((v - 1.0f) * 100.0f));
        } else if (filter.id == QLatin1String("sharpen")) {
            m_decoder->setVideoFilters(v > 0 ? unsharpFilter(v) : QString());
        } else if (filter.id == QLatin1String("deband")) {
            m_decoder->setMPVFlag(mpvnames::kDeband, filter.isEnabled);
            if (filter.isEnabled)
                m_decoder->setMPVInt64(mpvnames::kDebandThreshold, truncateToInt<qint64>(v));
        }
    }
}

// --- per-file settings ---

void PlaybackEngine::savePerFileSettings(const QUrl& url)
{
    // Settings that were never restored for this file (its load failed or
    // was superseded, or it is an image) belong to another file.
    const QString key = PerFileSettingsStore::key(url);
    if (m_liveSettingsKey != key)
        return;
    m_liveSettingsKey.reset();

    PerFileSettings settings;
    settings.rotation = m_videoRotation;
    settings.audioDelay = m_decoder->audioDelay();
    for (const StandardFilter& filter : m_filters->filters()) {
        PerFileSettings::FilterState state;
        state.id = filter.id;
        state.isEnabled = filter.isEnabled;
        for (const FilterParameter& p : filter.parameters)
            state.parameters.append({p.id, p.value});
        settings.filters.append(state);
    }
    m_perFileStore->save(settings, url);
}

void PlaybackEngine::restorePerFileSettings(const QUrl& url)
{
    m_liveSettingsKey = PerFileSettingsStore::key(url);

    // The rotation is applied without its message: the open's own message
    // ("Resumed at ...") is the one to see.
    const PerFileSettings* saved = m_perFileStore->find(url);
    if (!saved) {
        applyRotation(0);
        m_filters->resetAll();
        syncFiltersToMPV();
        return;
    }
    const PerFileSettings s = *saved;
    applyRotation(s.rotation);

    // Unclamped and without a message, unlike the user's command.
    if (s.audioDelay != 0)
        applyAudioDelayLater(s.audioDelay);

    if (s.filters.isEmpty()) {
        m_filters->resetAll();
        syncFiltersToMPV();
        return;
    }
    for (const PerFileSettings::FilterState& state : s.filters) {
        const int index = m_filters->indexOf(state.id);
        if (index < 0)
            continue;
        m_filters->setEnabled(index, state.isEnabled);
        for (const auto& [parameterId, value] : state.parameters) {
            const QList<FilterParameter>& parameters = m_filters->filters().at(index).parameters;
            const auto it = std::find_if(parameters.begin(), parameters.end(),
                                         [&](const FilterParameter& p) { return p.id == parameterId; });
            // A stored value outside the parameter's range (an old or damaged
            // row) is held within it; one that is not finite is not taken.
            if (it == parameters.end() || !std::isfinite(value))
                continue;
            m_filters->setParameterValue(index, static_cast<int>(it - parameters.begin()), it->clamped(value));
        }
    }
    syncFiltersToMPV();
}
