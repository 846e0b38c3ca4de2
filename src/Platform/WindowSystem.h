#pragma once

// What the program needs to know about the display server it runs on.
namespace WindowSystem {

// Wayland does not let a client place its windows.
bool isWayland();

// The display connections libmpv's render context can use for hardware
// decoding interop; the one that does not apply is null.
struct NativeDisplays
{
    void* x11 = nullptr;
    void* wayland = nullptr;
};

// GUI thread only.
NativeDisplays nativeDisplays();

} // namespace WindowSystem
