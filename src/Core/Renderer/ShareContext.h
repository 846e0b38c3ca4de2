#pragma once

// The OpenGL share group of the process: the video layer draws into textures
// that every window's scene graph samples, so each of their contexts is made
// with the global share context as its share context. Qt makes that context
// inside the QGuiApplication constructor when asked to (an attribute), which
// loads the OpenGL driver there, on the GUI thread; with a CPU rasterizer
// that takes a tenth of a second and more. Made here instead, it can be made
// on the video layer's thread while the views are being built.
namespace ShareContext {

// Makes the global share context when there is none yet, on the calling
// thread; it is freed as the application object goes, as Qt's own would be.
// False when no context could be made. Any thread, once a QGuiApplication
// exists, and before any window's scene graph has made its context.
bool ensure();

} // namespace ShareContext
