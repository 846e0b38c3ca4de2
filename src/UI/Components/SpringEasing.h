#pragma once

#include <QObject>

// Spring animations for Qt Quick. A spring is given by
// its response (the period of the undamped oscillation, seconds) and its
// damping fraction; Qt Quick animates it as an ease-out over the time the
// spring takes to settle, overshooting as far as the spring's first swing
// goes (Easing.OutBack) when it is under-damped.
class SpringEasing : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The spring's position at time t (seconds); starts at 0, settles at 1.
    static double position(double response, double damping, double t);
    // Seconds until the spring stays within 0.1 % of its rest position.
    static double settlingTime(double response, double damping);
    // How far past its rest position the spring's first swing goes (a fraction of the move).
    static double overshootFraction(double damping);

    // The Easing.Type, its overshoot parameter and its duration.
    Q_INVOKABLE static int easingType(double response, double damping);
    Q_INVOKABLE static double overshoot(double response, double damping);
    Q_INVOKABLE static int durationMs(double response, double damping);
};
