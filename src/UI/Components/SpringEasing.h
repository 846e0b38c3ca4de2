#pragma once

#include <QObject>
#include <QVariantList>

// Spring animations for Qt Quick: a critically or under-damped spring from 0
// to 1, described as the designs do by its response (the period of the
// undamped oscillation, seconds) and its damping fraction, becomes a
// BezierSpline easing curve and the time it takes to settle.
class SpringEasing : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The spring's position at time t (seconds); starts at 0, settles at 1.
    static double position(double response, double damping, double t);
    // Seconds until the spring stays within 0.1 % of its rest position.
    static double settlingTime(double response, double damping);

    // Control points for `easing.bezierCurve` over the settling time.
    Q_INVOKABLE static QVariantList curve(double response, double damping);
    Q_INVOKABLE static int durationMs(double response, double damping);
};
