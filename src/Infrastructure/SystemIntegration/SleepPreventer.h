#pragma once

#include <cstdint>

// Keeps the display awake while a video plays: holds at most one assertion
// against idle display sleep, taken when playback starts and given back when
// it pauses, ends or stops on an error. GUI thread only.
class SleepPreventer
{
public:
    static constexpr auto kAssertionName = "TavrelPlayer video playback";

    SleepPreventer() = default;
    ~SleepPreventer();
    SleepPreventer(const SleepPreventer&) = delete;
    SleepPreventer& operator=(const SleepPreventer&) = delete;

    // Takes the assertion unless it is held. A refused assertion leaves it
    // not held, so the next call tries again; nothing is reported.
    void preventSleep();
    // Gives the assertion back if it is held.
    void allowSleep();

    bool isActive() const { return m_isActive; }

private:
    uint32_t m_assertionID = 0;
    bool m_isActive = false;
};
