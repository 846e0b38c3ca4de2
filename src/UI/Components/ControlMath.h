#pragma once

#include <QObject>
#include <QString>

// The arithmetic and texts of the control bar's pieces (seek bar, preview
// card, volume slider, rate button), kept out of QML so that tests reach
// them. Pure functions; the QML singleton forwards to them.
namespace controlmath {

// A pointer position as a fraction of a control's width, held within 0...1;
// a fraction that is not a number (a width of 0) counts as 0.
double fractionAt(double x, double width);
// min(v, 1), then max(result, 0); not a number gives 0.
double clampUnit(double v);
// A duration the bar can compute with: 0 unless finite and positive.
double usableDuration(double duration);
// The preview card's centre on a bar of this width: at least 120 from the
// leading edge, then at most width - 120 (the last bound wins on narrow bars).
double previewCardCentre(double fraction, double width);
// Height of the preview image in a box of this width: 135 without a usable
// width, else width / aspect held to minHeight at the bottom, then maxHeight.
double previewImageHeight(double imageWidth, double imageHeight, double boxWidth, double minHeight, double maxHeight);
// "1.2x" for 1.25: the rate in "%.2g" and an "x".
QString rateText(float rate);
// The mute button's symbol for a level and the mute flag.
QString volumeIcon(float volume, bool muted);
// "Volume 75%" for 0.755: the level times 100 in single precision, cut off.
QString volumeValueText(float volume);
// The seek bar's spoken value: "01:15 of 1:02:05".
QString seekValueText(double seconds, double duration);

} // namespace controlmath

class ControlMath : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE double fractionAt(double x, double width) const { return controlmath::fractionAt(x, width); }
    Q_INVOKABLE double clampUnit(double v) const { return controlmath::clampUnit(v); }
    Q_INVOKABLE double previewCardCentre(double fraction, double width) const
    {
        return controlmath::previewCardCentre(fraction, width);
    }
    Q_INVOKABLE double previewImageHeight(double w, double h, double boxWidth, double minHeight, double maxHeight) const
    {
        return controlmath::previewImageHeight(w, h, boxWidth, minHeight, maxHeight);
    }
    Q_INVOKABLE QString formatTime(double seconds) const;
    Q_INVOKABLE QString rateText(float rate) const { return controlmath::rateText(rate); }
    Q_INVOKABLE QString volumeIcon(float volume, bool muted) const { return controlmath::volumeIcon(volume, muted); }
    Q_INVOKABLE QString volumeValueText(float volume) const { return controlmath::volumeValueText(volume); }
    Q_INVOKABLE QString seekValueText(double seconds, double duration) const
    {
        return controlmath::seekValueText(seconds, duration);
    }
};
