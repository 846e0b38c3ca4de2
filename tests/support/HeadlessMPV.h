#pragma once

#include "Core/Engine/MPVDecoder.h"

namespace testsupport {

// Decoders made after this call play without a window or sound device, and
// as fast as they can decode.
inline void useHeadlessMPV()
{
    MPVDecoder::setOptionOverrides({{"vo", "null"}, {"ao", "null"}, {"untimed", "yes"}, {"ao-null-untimed", "yes"}});
}

// Headless, but at the normal pace, for tests that watch playback run.
inline void useHeadlessRealtimeMPV()
{
    MPVDecoder::setOptionOverrides({{"vo", "null"}, {"ao", "null"}});
}

} // namespace testsupport
