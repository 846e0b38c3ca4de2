#pragma once

#include <cstdint>

#include <QString>

// The assertion that keeps the display from going to sleep while the user is
// idle. On the desktop's session bus: org.freedesktop.ScreenSaver's
// Inhibit/UnInhibit, and where that service is missing, the desktop portal's
// Inhibit with the idle flag, ended by closing its request. Each call waits
// at most kCallTimeoutMs. GUI thread only.
namespace PowerAssertion {

inline constexpr const char* kApplicationName = "TavrelPlayer";
inline constexpr int kCallTimeoutMs = 500;

// Takes an assertion named `name` (the reason the desktop shows) and writes
// its identifier, never 0. False when no service took it (also without a
// session bus); the identifier is then left alone.
bool create(const QString& name, uint32_t* assertionID);

// Gives the assertion back; an unknown identifier does nothing. The outcome
// of the call is not examined.
void release(uint32_t assertionID);

} // namespace PowerAssertion
