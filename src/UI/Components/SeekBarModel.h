#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>

class ThumbnailGenerator;

// The seek bar's pointer state and what follows from it: hover and drag
// become scrubBegan / scrub / seek requests with times in seconds, and the
// preview card's time, place and image. The QML bar feeds it pointer
// positions in its own coordinates. GUI thread only.
class SeekBarModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY changed)
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY changed)
    Q_PROPERTY(double duration READ duration WRITE setDuration NOTIFY changed)
    Q_PROPERTY(ThumbnailGenerator* thumbnailGenerator READ thumbnailGenerator WRITE setThumbnailGenerator NOTIFY
                   changed)
    Q_PROPERTY(bool isDragging READ isDragging NOTIFY changed)
    Q_PROPERTY(double dragProgress READ dragProgress NOTIFY changed)
    Q_PROPERTY(bool isHovering READ isHovering NOTIFY changed)
    Q_PROPERTY(double hoverProgress READ hoverProgress NOTIFY changed)
    Q_PROPERTY(double shownFraction READ shownFraction NOTIFY changed)
    Q_PROPERTY(double playedWidth READ playedWidth NOTIFY changed)
    Q_PROPERTY(double trackHeight READ trackHeight NOTIFY changed)
    Q_PROPERTY(bool showsPreview READ showsPreview NOTIFY changed)
    Q_PROPERTY(double previewTime READ previewTime NOTIFY changed)
    Q_PROPERTY(double previewCentre READ previewCentre NOTIFY changed)
    Q_PROPERTY(QImage previewImage READ previewImage NOTIFY previewImageChanged)
    Q_PROPERTY(QString accessibleValue READ accessibleValue NOTIFY changed)
    // How far along the bar one second lies: a time t is drawn at
    // t x pointsPerSecond (loop and bookmark marks, not clamped); 0 without a length.
    Q_PROPERTY(double pointsPerSecond READ pointsPerSecond NOTIFY changed)

public:
    static constexpr double kStepSeconds = 5;

    explicit SeekBarModel(QObject* parent = nullptr);

    double width() const { return m_width; }
    void setWidth(double w);
    double progress() const { return m_progress; }
    void setProgress(double p);
    // Stored as 0 unless finite and positive: a live or broken file's length
    // would turn every time into NaN or infinity.
    double duration() const { return m_duration; }
    void setDuration(double d);
    ThumbnailGenerator* thumbnailGenerator() const { return m_generator; }
    void setThumbnailGenerator(ThumbnailGenerator* generator);

    bool isDragging() const { return m_isDragging; }
    double dragProgress() const { return m_dragProgress; }
    bool isHovering() const { return m_isHovering; }
    double hoverProgress() const { return m_hoverProgress; }

    double shownFraction() const { return m_isDragging ? m_dragProgress : m_progress; }
    double playedWidth() const;
    double trackHeight() const { return m_isHovering || m_isDragging ? 8 : 4; }
    bool showsPreview() const;
    double previewProgress() const { return m_isDragging ? m_dragProgress : m_hoverProgress; }
    double previewTime() const { return m_duration * previewProgress(); }
    // Where the 240-wide card is centred along the bar.
    double previewCentre() const;
    QImage previewImage() const { return m_previewImage; }
    QString accessibleValue() const;

    double pointsPerSecond() const;

    // The pointer over the bar at x / gone from it.
    Q_INVOKABLE void hover(double x);
    Q_INVOKABLE void hoverEnded();
    // A drag's change (the press counts as the first) and its end, at x.
    Q_INVOKABLE void dragChanged(double x);
    Q_INVOKABLE void dragEnded(double x);
    // The assistive adjustments: 5 s forward or back, held within the file.
    Q_INVOKABLE void increment();
    Q_INVOKABLE void decrement();

Q_SIGNALS:
    void changed();
    void previewImageChanged();
    void scrubBegan();
    void scrub(double time);
    void seek(double time);

private:
    void update();
    void refreshPreviewImage();

    double m_width = 0;
    double m_progress = 0;
    double m_duration = 0;
    QPointer<ThumbnailGenerator> m_generator;
    QList<QMetaObject::Connection> m_generatorConnections;
    bool m_isDragging = false;
    double m_dragProgress = 0;
    bool m_isHovering = false;
    double m_hoverProgress = 0;
    QImage m_previewImage;
    bool m_refreshing = false;
};
