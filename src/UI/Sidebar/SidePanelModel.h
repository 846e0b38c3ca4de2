#pragma once

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include "Core/Model/MediaInfo.h"

#include "Core/Engine/PlaybackEngine.h"

// What the side panel's tabs compute and do: the texts they compose from the
// engine's numbers, the shared adjustment test, and the actions that reach
// past the engine's own invokable operations (the decoder's tracks, the
// subtitle file picker, the reveal).
class SidePanelModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(PlaybackEngine* engine READ engine WRITE setEngine NOTIFY engineChanged)
    // The decoder's audio delay, followed as it changes.
    Q_PROPERTY(double audioDelay READ audioDelay NOTIFY audioDelayChanged)
    Q_PROPERTY(QString audioDelayText READ audioDelayText NOTIFY audioDelayChanged)
    // A filter on, the picture rotated or the sound delayed.
    Q_PROPERTY(bool hasAnyAdjustment READ hasAnyAdjustment NOTIFY hasAnyAdjustmentChanged)
    // The facts of the info tab, as texts; empty while there is no media information.
    Q_PROPERTY(QVariantMap mediaFacts READ mediaFacts NOTIFY mediaFactsChanged)
    // The filters' rows: name, isEnabled and their first parameter's value,
    // minValue, maxValue and valueText.
    Q_PROPERTY(QVariantList filterRows READ filterRows NOTIFY filterRowsChanged)

public:
    explicit SidePanelModel(QObject* parent = nullptr);

    PlaybackEngine* engine() const { return m_engine; }
    void setEngine(PlaybackEngine* engine);
    double audioDelay() const { return m_audioDelay; }
    QString audioDelayText() const { return audioDelayLabel(m_audioDelay); }
    bool hasAnyAdjustment() const;
    QVariantMap mediaFacts() const;
    QVariantList filterRows() const;

    // The shared test of the panel and the control bar's indicator.
    static bool hasAnyAdjustment(const PlaybackEngine& engine);

    // Texts.
    Q_INVOKABLE static QString formatBitrate(qint64 bitsPerSecond);
    Q_INVOKABLE static QString formatChannels(qint64 channels);
    Q_INVOKABLE static QString formatSampleRate(qint64 hertz);
    static QString formatByteCount(qint64 bytes);
    static QString formatDate(const QDateTime& date);
    static QString audioDelayLabel(double seconds);
    Q_INVOKABLE static QString filterValueText(double value, double defaultValue);
    Q_INVOKABLE static QString trackDetail(const QVariantMap& track);
    Q_INVOKABLE static QString formatDuration(const QVariant& seconds);
    // A text with key glyphs in the Linux key names.
    Q_INVOKABLE static QString keyText(const QString& symbolText);
    // The rotation a step of ±90 leads to from r, within 0...359.
    Q_INVOKABLE static int rotationStep(int rotation, int step);
    // The text shortened in its middle, with an ellipsis, so that wrapped
    // into width (at word boundaries, or anywhere in a word too long for a
    // line) it takes at most maxLines lines; as it is when it fits already.
    Q_INVOKABLE static QString elideMiddle(const QString& text, const QFont& font, double width, int maxLines);
    // The rows of the info tab's cards (label, value), absent values left out.
    static QVariantMap facts(const std::optional<MediaInfo>& info);

    // Actions.
    Q_INVOKABLE void setFilterEnabled(int index, bool enabled);
    Q_INVOKABLE void setFilterValue(int index, double value);
    Q_INVOKABLE void rotate(int step);
    Q_INVOKABLE void resetRotation();
    Q_INVOKABLE void setAudioDelay(double seconds);
    Q_INVOKABLE void resetAll();
    Q_INVOKABLE void selectAudioTrack(qint64 id);
    Q_INVOKABLE void removeSubtitle(qint64 id);
    Q_INVOKABLE void addSubtitleFiles();
    Q_INVOKABLE void revealCurrentFile();
    Q_INVOKABLE void jumpToBookmark(double time);
    Q_INVOKABLE void removeBookmark(const QString& id);
    Q_INVOKABLE void removeAllBookmarks();
    // The current file's bookmarks, by time: id, name, time, timeText, hasThumbnail.
    Q_INVOKABLE QVariantList currentBookmarks() const;

Q_SIGNALS:
    void engineChanged();
    void audioDelayChanged();
    void hasAnyAdjustmentChanged();
    void mediaFactsChanged();
    void filterRowsChanged();

private:
    void refresh();
    void filtersChangedByPanel();

    QPointer<PlaybackEngine> m_engine;
    double m_audioDelay = 0;
    bool m_hadAdjustment = false;
};
