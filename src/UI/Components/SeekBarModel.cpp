/*
 * Combines the reported playback position with the pointer's state and derives what the bar draws
 * and which times it requests. The setters and pointer handlers store a value and go through
 * update(), which announces the change and then fetches the preview image again. During a drag the
 * pointer's fraction takes the place of the reported progress. A drag is a run of dragChanged
 * calls closed by one dragEnded.
 */
#include "UI/Components/SeekBarModel.h"

#include <algorithm>
#include <cmath>

#include "Features/Thumbnail/ThumbnailGenerator.h"
#include "UI/Components/ControlMath.h"

SeekBarModel::SeekBarModel(QObject* parent) : QObject(parent) {}

void SeekBarModel::setWidth(double w)
{
    if (m_width == w)
        return;
    m_width = w;
    update();
}

void SeekBarModel::setProgress(double p)
{
    if (m_progress == p)
        return;
    m_progress = p;
    update();
}

void SeekBarModel::setDuration(double d)
{
    // Cleaned before the comparison: NaN never equals itself, so a raw NaN would count as a new
    // duration on every call.
    d = controlmath::usableDuration(d);
    if (m_duration == d)
        return;
    m_duration = d;
    update();
}

void SeekBarModel::setThumbnailGenerator(ThumbnailGenerator* generator)
{
    if (m_generator == generator)
        return;
    // Without this, a replaced generator that is still alive would go on triggering refreshes
    // here.
    for (const auto& c : m_generatorConnections)
        disconnect(c);
    m_generatorConnections.clear();
    m_generator = generator;
    if (generator) {
        // A decoded frame arrives later: ask again, as a rebuilt view would.
        m_generatorConnections << connect(generator, &ThumbnailGenerator::cacheChanged, this,
                                          &SeekBarModel::refreshPreviewImage);
        m_generatorConnections << connect(generator, &ThumbnailGenerator::lastImageChanged, this,
                                          &SeekBarModel::refreshPreviewImage);
    }
    update();
}

double SeekBarModel::playedWidth() const
{
    const double w = shownFraction() * m_width;
    // std::max(NaN, 0.0) returns NaN, hence the separate test. Progress is stored unclamped, so a
    // value above 1 gives a width beyond the bar.
    return std::isnan(w) ? 0 : std::max(w, 0.0);
}

bool SeekBarModel::showsPreview() const
{
    return (m_isHovering || m_isDragging) && m_generator && m_duration > 0;
}

double SeekBarModel::previewCentre() const
{
    return controlmath::previewCardCentre(previewProgress(), m_width);
}

QString SeekBarModel::accessibleValue() const
{
    return controlmath::seekValueText(shownFraction() * m_duration, m_duration);
}

double SeekBarModel::pointsPerSecond() const
{
    return m_duration > 0 ? m_width / m_duration : 0;
}

void SeekBarModel::hover(double x)
{
    m_isHovering = true;
    m_hoverProgress = controlmath::fractionAt(x, m_width);
    update();
}

void SeekBarModel::hoverEnded()
{
    if (!m_isHovering)
        return;
    m_isHovering = false;
    update();
}

void SeekBarModel::dragChanged(double x)
{
    if (!m_isDragging) {
        // Set before the signal, so that a listener already sees a drag in progress; dragProgress
        // still holds its earlier value at that moment.
        m_isDragging = true;
        Q_EMIT scrubBegan();
    }
    m_dragProgress = controlmath::fractionAt(x, m_width);
    update();
    // At x = 50 on a bar 200 wide with a duration of 100, the fraction is 0.25 and the scrub time
    // 25 s.
    Q_EMIT scrub(m_dragProgress * m_duration);
}

void SeekBarModel::dragEnded(double x)
{
    const double q = controlmath::fractionAt(x, m_width);
    // Once the drag flag is cleared, the preview follows m_hoverProgress, so the release point is
    // copied there to keep the card from jumping. The played part returns to m_progress until a
    // new progress is set.
    m_hoverProgress = q;
    m_isDragging = false;
    update();
    Q_EMIT seek(q * m_duration);
}

void SeekBarModel::increment()
{
    // At 98 s of 100 this asks for 100, not 103; with a duration of 0 it asks for 0.
    Q_EMIT seek(std::min(m_duration, shownFraction() * m_duration + kStepSeconds));
}

void SeekBarModel::decrement()
{
    Q_EMIT seek(std::max(0.0, shownFraction() * m_duration - kStepSeconds));
}

void SeekBarModel::update()
{
    Q_EMIT changed();
    refreshPreviewImage();
}

void SeekBarModel::refreshPreviewImage()
{
    // Asking the generator may publish its answer at once; that change must
    // not ask again from inside this call.
    if (m_refreshing)
        return;
    m_refreshing = true;
    QImage image = showsPreview() ? m_generator->thumbnail(previewTime()) : QImage();
    m_refreshing = false;
    // Copies of one QImage share a cache key, so getting the same frame again emits nothing and no
    // pixels are compared.
    if (image.cacheKey() == m_previewImage.cacheKey() && image.isNull() == m_previewImage.isNull())
        return;
    m_previewImage = std::move(image);
    Q_EMIT previewImageChanged();
}
