#include "Core/Renderer/ShareContext.h"

#include <mutex>

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QtGui/private/qopenglcontext_p.h>

#include "Platform/Log.h"

namespace {

std::mutex& shareMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Runs as the application object goes, before the window system connection
// closes, where Qt frees a share context of its own.
void freeShareContext()
{
    std::lock_guard lock(shareMutex());
    QOpenGLContext* context = qt_gl_global_share_context();
    qt_gl_set_global_share_context(nullptr);
    delete context;
}

} // namespace

bool ShareContext::ensure()
{
    std::lock_guard lock(shareMutex());
    if (qt_gl_global_share_context())
        return true;
    auto* context = new QOpenGLContext;
    context->setFormat(QSurfaceFormat::defaultFormat());
    if (!context->create()) {
        delete context;
        Log::line("ShareContext", "could not create the OpenGL share context");
        return false;
    }
    // Never made current; it belongs to the GUI thread like the rest of the
    // application's objects, and is freed there.
    context->moveToThread(QCoreApplication::instance()->thread());
    qt_gl_set_global_share_context(context);
    qAddPostRoutine(freeShareContext);
    return true;
}
