/*
 * Turns the engine's state into texts and maps for display and sends the user's changes back to
 * the engine. The signals connected in setEngine drive the updates: refresh compares the audio
 * delay and the adjustment test with what was last announced, while media facts and filter rows
 * are built anew on each read. The actions do nothing without an engine. Those that change filters
 * finish with filtersChangedByPanel, which passes the new state on to the player.
 */
#include "UI/Sidebar/SidePanelModel.h"

#include <cmath>

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include "Core/Engine/MPVDecoder.h"
#include "Core/Engine/MPVNames.h"
#include "Core/Engine/PlaybackEngine.h"
#include "Features/Bookmark/BookmarkManager.h"
#include "Features/Filter/FilterManager.h"
#include "Features/Playlist/PlaylistManager.h"
#include "Platform/CFormat.h"
#include "Platform/FileReveal.h"
#include "Platform/KeyCodes.h"
#include "Platform/OpenPanel.h"
#include "UI/Components/TimeLabel.h"

namespace {

QVariantMap row(const QString& label, const QString& value)
{
    return {{QStringLiteral("label"), label}, {QStringLiteral("value"), value}};
}

// Whether the text, wrapped into width as a Text item with
// WrapAtWordBoundaryOrAnywhere wraps it, takes at most maxLines lines.
bool fitsLines(const QString& text, const QFont& font, double width, int maxLines)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true); // as Text lays out with its default render type
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width decides how much text the line takes, and so where the next createLine starts.
        line.setLineWidth(width);
        // Stops at the first line too many; the rest of a long text need not be laid out.
        if (++lines > maxLines)
            break;
    }
    layout.endLayout();
    return lines <= maxLines;
}

} // namespace

SidePanelModel::SidePanelModel(QObject* parent) : QObject(parent) {}

// The connections go to three objects, the engine, its filters and its decoder, so each must be
// released before the switch; otherwise the old engine would keep updating this model. A null
// engine only disconnects, and refresh then falls back to a delay of 0 and no adjustment.
void SidePanelModel::setEngine(PlaybackEngine* engine)
{
    if (m_engine == engine)
        return;
    if (m_engine) {
        disconnect(m_engine, nullptr, this, nullptr);
        disconnect(m_engine->filters(), nullptr, this, nullptr);
        disconnect(m_engine->decoder(), nullptr, this, nullptr);
    }
    m_engine = engine;
    if (engine) {
        connect(engine, &PlaybackEngine::videoRotationChanged, this, &SidePanelModel::refresh);
        connect(engine->filters(), &FilterManager::filtersChanged, this, &SidePanelModel::refresh);
        // filtersChanged has two receivers: refresh for the adjustment test, and this signal for
        // the rows, which change even when that test gives the same result.
        connect(engine->filters(), &FilterManager::filtersChanged, this, &SidePanelModel::filterRowsChanged);
        connect(engine, &PlaybackEngine::mediaInfoChanged, this, &SidePanelModel::mediaFactsChanged);
        connect(engine, &PlaybackEngine::currentURLChanged, this, &SidePanelModel::mediaFactsChanged);
        connect(engine->decoder(), &MPVDecoder::audioDelayChanged, this, &SidePanelModel::refresh);
    }
    // Runs before engineChanged, so that whoever reacts to that signal already reads the new
    // engine's delay.
    refresh();
    Q_EMIT engineChanged();
    Q_EMIT mediaFactsChanged();
    Q_EMIT filterRowsChanged();
}

// Signals only real changes. Each new value is stored before its signal, since handlers read it
// back at once. m_hadAdjustment serves only this comparison; the property itself is computed on
// every read.
void SidePanelModel::refresh()
{
    const double delay = m_engine ? m_engine->decoder()->audioDelay() : 0.0;
    if (delay != m_audioDelay) {
        m_audioDelay = delay;
        Q_EMIT audioDelayChanged();
    }
    const bool adjusted = hasAnyAdjustment();
    if (adjusted != m_hadAdjustment) {
        m_hadAdjustment = adjusted;
        Q_EMIT hasAnyAdjustmentChanged();
    }
}

// An enabled filter counts even if its value equals its default, and a disabled one does not count
// whatever its value.
bool SidePanelModel::hasAnyAdjustment(const PlaybackEngine& engine)
{
    for (const StandardFilter& filter : engine.filters()->filters()) {
        if (filter.isEnabled)
            return true;
    }
    return engine.videoRotation() != 0 || engine.decoder()->audioDelay() != 0;
}

bool SidePanelModel::hasAnyAdjustment() const
{
    return m_engine && hasAnyAdjustment(*m_engine);
}

// --- texts ---

QString SidePanelModel::formatBitrate(qint64 bitsPerSecond)
{
    // Works in thousands of bits: 5500000 becomes 5500 and shows as "5.5 Mbps", 128000 shows as
    // "128 kbps".
    const double k = static_cast<double>(bitsPerSecond) / 1000.0;
    if (k >= 1000.0)
        return qcformat("%.1f Mbps", k / 1000.0);
    return qcformat("%.0f kbps", k);
}

QString SidePanelModel::formatChannels(qint64 channels)
{
    switch (channels) {
    case 1: return QStringLiteral("Mono");
    case 2: return QStringLiteral("Stereo");
    case 6: return QStringLiteral("5.1");
    case 8: return QStringLiteral("7.1");
    // Other counts show as a plain number, such as "4ch".
    default: return qcformat("%lldch", static_cast<long long>(channels));
    }
}

QString SidePanelModel::formatSampleRate(qint64 hertz)
{
    // Whole kilohertz show without a decimal: 48000 gives "48 kHz", 44100 gives "44.1 kHz".
    if (hertz % 1000 == 0)
        return qcformat("%lld kHz", static_cast<long long>(hertz / 1000));
    return qcformat("%.1f kHz", static_cast<double>(hertz) / 1000.0);
}

// Decimal units, as file sizes are counted on the desktop: whole kilobytes,
// one decimal for megabytes, two from gigabytes on.
QString SidePanelModel::formatByteCount(qint64 bytes)
{
    if (bytes == 0)
        return QStringLiteral("Zero KB");
    const double b = static_cast<double>(bytes);
    // The unit is chosen by the magnitude, so a negative count gets the same unit as its positive
    // twin. 1500000 gives "1.5 MB".
    const double magnitude = std::fabs(b);
    if (magnitude < 1000)
        return magnitude == 1 ? qcformat("%lld byte", static_cast<long long>(bytes))
                              : qcformat("%lld bytes", static_cast<long long>(bytes));
    if (magnitude < 1e6)
        return qcformat("%.0f KB", b / 1e3);
    if (magnitude < 1e9)
        return qcformat("%.1f MB", b / 1e6);
    if (magnitude < 1e12)
        return qcformat("%.2f GB", b / 1e9);
    return qcformat("%.2f TB", b / 1e12);
}

// The locale's medium date (its long date with the month abbreviated and no
// weekday) and its short time, in the local time zone.
QString SidePanelModel::formatDate(const QDateTime& date)
{
    const QLocale locale;
    QString pattern = locale.dateFormat(QLocale::LongFormat);
    // Drops the weekday name with the comma or full stop and the spaces after it: "dddd, MMMM d,
    // yyyy" becomes "MMMM d, yyyy", and the next step makes it "MMM d, yyyy". The order of day,
    // month and year stays the locale's own.
    pattern.remove(QRegularExpression(QStringLiteral("d{4}[,.]?\\s*")));
    pattern.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    const QDateTime local = date.toLocalTime();
    return locale.toString(local.date(), pattern.trimmed()) + QStringLiteral(", ")
           + locale.toString(local.time(), QLocale::ShortFormat);
}

QString SidePanelModel::audioDelayLabel(double seconds)
{
    if (seconds == 0)
        return QStringLiteral("0.00s");
    // Only the plus sign is added by hand, as the number format writes the minus itself: 0.5 gives
    // "+0.50s", -0.25 gives "-0.25s".
    return qcformat("%s%.2fs", seconds > 0 ? "+" : "", seconds);
}

// The default only selects the precision: 1.5 with a default of 1 shows "1.5", 0.1 with a default
// of 0 shows "0.10".
QString SidePanelModel::filterValueText(double value, double defaultValue)
{
    return defaultValue != 0 ? qcformat("%.1f", value) : qcformat("%.2f", value);
}

// An "aac" track marked as default gives "aac · default". The separator appears only when both
// parts are there.
QString SidePanelModel::trackDetail(const QVariantMap& track)
{
    QStringList parts;
    const QVariant codec = track.value(QStringLiteral("codec"));
    if (codec.isValid() && !codec.isNull())
        parts << codec.toString();
    if (track.value(QStringLiteral("isDefault")).toBool())
        parts << QStringLiteral("default");
    return parts.join(QStringLiteral(" · "));
}

QString SidePanelModel::formatDuration(const QVariant& seconds)
{
    bool ok = false;
    const double s = seconds.toDouble(&ok);
    // Written as !(s > 0) so that NaN is caught along with zero and negative lengths; all of them
    // give an empty text.
    if (!seconds.isValid() || seconds.isNull() || !ok || !(s > 0))
        return {};
    return formatTime(s);
}

QString SidePanelModel::elideMiddle(const QString& text, const QFont& font, double width, int maxLines)
{
    // Not laid out yet: nothing to fit into.
    if (!(width > 0) || maxLines < 1 || fitsLines(text, font, width, maxLines))
        return text;
    // Cut only between characters as the reader sees them (a base letter
    // with its marks, a surrogate pair).
    QList<qsizetype> bounds;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // Collects the start, each boundary and the end of the text; the finder returns -1 after the
    // end. There is thus one entry more than there are graphemes.
    for (qsizetype at = 0; at >= 0; at = finder.toNextBoundary())
        bounds << at;
    const qsizetype graphemes = bounds.size() - 1;
    const QChar ellipsis(0x2026);
    // Keep `kept` graphemes, the larger half from the start.
    auto shortened = [&](qsizetype kept) {
        // With 5 of 10 graphemes kept, head is 3 and tail is 2: the text up to bounds[3], the
        // ellipsis, then the text from bounds[8].
        const qsizetype head = (kept + 1) / 2;
        const qsizetype tail = kept - head;
        return text.left(bounds[head]) + ellipsis + text.mid(bounds[graphemes - tail]);
    };
    // The longest that fits; fewer graphemes never take more lines.
    qsizetype fits = 0;
    // The whole text is already known not to fit, so it is the upper limit. The loop halves the
    // gap until fits and tooMany are neighbours. If no tested length fits, fits stays 0 and the
    // ellipsis alone is returned.
    qsizetype tooMany = graphemes;
    while (tooMany - fits > 1) {
        const qsizetype kept = fits + (tooMany - fits) / 2;
        if (fitsLines(shortened(kept), font, width, maxLines))
            fits = kept;
        else
            tooMany = kept;
    }
    return shortened(fits);
}

QString SidePanelModel::keyText(const QString& symbolText)
{
    return KeyCodes::linuxKeyText(symbolText);
}

int SidePanelModel::rotationStep(int rotation, int step)
{
    // Adding 360 keeps the remainder from going negative: 0 with a step of -90 gives 270, and 270
    // with a step of 90 gives 0.
    return (rotation + step + 360) % 360;
}

// Absent values get no key or row at all, so a reader must test for them. The codec decides
// whether a video or audio card exists: without it the other values of that stream are left out
// too.
QVariantMap SidePanelModel::facts(const std::optional<MediaInfo>& info)
{
    if (!info)
        return {};
    QVariantMap out;
    out[QStringLiteral("filename")] = info->filename;
    if (info->fileSize)
        out[QStringLiteral("size")] = formatByteCount(*info->fileSize);
    if (info->container)
        out[QStringLiteral("format")] = info->container->toUpper();
    if (info->createdAt)
        out[QStringLiteral("created")] = formatDate(*info->createdAt);
    if (info->modifiedAt)
        out[QStringLiteral("modified")] = formatDate(*info->modifiedAt);
    if (info->videoCodec) {
        QVariantList rows{row(QStringLiteral("Codec"), *info->videoCodec)};
        if (info->width && info->height)
            rows << row(QStringLiteral("Resolution"),
                        QString::number(*info->width) + QChar(0x00D7) + QString::number(*info->height));
        if (info->fps)
            rows << row(QStringLiteral("FPS"), qcformat("%.3f", *info->fps));
        // A bitrate of 0 is treated as unknown and gets no row.
        if (info->videoBitrate && *info->videoBitrate > 0)
            rows << row(QStringLiteral("Bitrate"), formatBitrate(*info->videoBitrate));
        if (info->pixelFormat)
            rows << row(QStringLiteral("Pixel Fmt"), *info->pixelFormat);
        out[QStringLiteral("video")] = rows;
    }
    if (info->audioCodec) {
        QVariantList rows{row(QStringLiteral("Codec"), *info->audioCodec)};
        if (info->audioChannels)
            rows << row(QStringLiteral("Channels"), formatChannels(*info->audioChannels));
        if (info->audioSampleRate)
            rows << row(QStringLiteral("Sample Rate"), formatSampleRate(*info->audioSampleRate));
        if (info->audioBitrate && *info->audioBitrate > 0)
            rows << row(QStringLiteral("Bitrate"), formatBitrate(*info->audioBitrate));
        out[QStringLiteral("audio")] = rows;
    }
    return out;
}

QVariantMap SidePanelModel::mediaFacts() const
{
    return m_engine ? facts(m_engine->mediaInfo()) : QVariantMap{};
}

QVariantList SidePanelModel::filterRows() const
{
    QVariantList out;
    if (!m_engine)
        return out;
    for (const StandardFilter& f : m_engine->filters()->filters()) {
        // A row shows a filter's first parameter, so a filter without parameters has nothing to
        // show and is skipped.
        if (f.parameters.isEmpty())
            continue;
        const FilterParameter& p = f.parameters.first();
        out << QVariantMap{{QStringLiteral("name"), f.name},
                           {QStringLiteral("isEnabled"), f.isEnabled},
                           {QStringLiteral("value"), p.value},
                           {QStringLiteral("minValue"), p.minValue},
                           {QStringLiteral("maxValue"), p.maxValue},
                           {QStringLiteral("valueText"), filterValueText(p.value, p.defaultValue)}};
    }
    return out;
}

// --- actions ---

void SidePanelModel::filtersChangedByPanel()
{
    m_engine->syncFiltersToMPV();
    m_engine->setNeedsFrameRefresh(true);
}

void SidePanelModel::setFilterEnabled(int index, bool enabled)
{
    if (!m_engine)
        return;
    m_engine->filters()->setEnabled(index, enabled);
    filtersChangedByPanel();
}

void SidePanelModel::setFilterValue(int index, double value)
{
    if (!m_engine)
        return;
    FilterManager* filters = m_engine->filters();
    // Checked here because at(index) below requires an index within the list.
    if (index < 0 || index >= filters->filters().size())
        return;
    filters->setParameterValue(index, 0, static_cast<float>(value));
    // Moving the value of a disabled filter switches it on, so that the change takes effect.
    // Parameter 0 is the one filterRows shows.
    if (!filters->filters().at(index).isEnabled)
        filters->setEnabled(index, true);
    filtersChangedByPanel();
}

void SidePanelModel::rotate(int step)
{
    if (m_engine)
        m_engine->setRotation(rotationStep(m_engine->videoRotation(), step));
}

void SidePanelModel::resetRotation()
{
    if (m_engine)
        m_engine->setRotation(0);
}

void SidePanelModel::setAudioDelay(double seconds)
{
    if (m_engine)
        m_engine->setAudioDelay(seconds);
}

// Filters need the explicit hand-over after their reset, while rotation and delay go through the
// engine's own setters. The displayed values follow by the signals connected in setEngine.
void SidePanelModel::resetAll()
{
    if (!m_engine)
        return;
    m_engine->filters()->resetAll();
    filtersChangedByPanel();
    m_engine->setRotation(0);
    m_engine->setAudioDelay(0);
}

void SidePanelModel::selectAudioTrack(qint64 id)
{
    if (m_engine)
        m_engine->decoder()->setMPVInt64(mpvnames::kAid, id);
}

void SidePanelModel::removeSubtitle(qint64 id)
{
    if (m_engine)
        m_engine->decoder()->removeSubtitle(id);
}

void SidePanelModel::addSubtitleFiles()
{
    if (!m_engine)
        return;
    // Builds one name filter for the dialog: the extensions srt and ass would give "Subtitles
    // (*.srt *.ass)".
    QStringList patterns;
    for (const QString& ext : PlaylistManager::subtitleExtensions())
        patterns << QStringLiteral("*.") + ext;
    const QStringList files = QFileDialog::getOpenFileNames(
        nullptr, QStringLiteral("Select subtitle files"), QString(),
        QStringLiteral("Subtitles (%1)").arg(patterns.join(QLatin1Char(' '))));
    // Cancelling the dialog gives an empty list, so nothing is added.
    for (const QString& file : files)
        m_engine->addExternalSubtitle(QUrl::fromLocalFile(file));
}

void SidePanelModel::revealCurrentFile()
{
    if (m_engine && !m_engine->currentURL().isEmpty())
        FileReveal::reveal(m_engine->currentURL());
}

void SidePanelModel::jumpToBookmark(double time)
{
    if (m_engine)
        m_engine->seek(time);
}

// Builds the list anew on each call; it is empty without an engine or an open file. The ids are
// written without braces, a form that removeBookmark parses back into a QUuid.
QVariantList SidePanelModel::currentBookmarks() const
{
    QVariantList out;
    if (!m_engine || m_engine->currentURL().isEmpty())
        return out;
    for (const Bookmark& b : m_engine->bookmarks()->bookmarks(m_engine->currentURL())) {
        out << QVariantMap{{QStringLiteral("id"), b.id.toString(QUuid::WithoutBraces)},
                           {QStringLiteral("time"), b.time},
                           {QStringLiteral("timeText"), formatTime(b.time)},
                           {QStringLiteral("hasThumbnail"), b.hasThumbnail()}};
    }
    return out;
}

// Searches the manager's list without naming a file, so unlike removeAllBookmarks it needs no
// current URL. An id that matches no bookmark changes nothing.
void SidePanelModel::removeBookmark(const QString& id)
{
    if (!m_engine)
        return;
    const QUuid uuid(id);
    for (const Bookmark& b : m_engine->bookmarks()->bookmarks()) {
        if (b.id == uuid) {
            m_engine->bookmarks()->removeBookmark(b);
            return;
        }
    }
}

void SidePanelModel::removeAllBookmarks()
{
    // Limited to the current file; bookmarks of other files are not asked for. Without an open
    // file there is nothing to name, so nothing is removed.
    if (m_engine && !m_engine->currentURL().isEmpty())
        m_engine->bookmarks()->removeAllBookmarks(m_engine->currentURL());
}
