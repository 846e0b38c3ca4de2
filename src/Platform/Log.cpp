/*
 * Joins each line in full before taking the mutex that guards stdout and the sink, so threads
 * cannot mix their lines.
 */
#include "Platform/Log.h"

#include <cstdio>
#include <mutex>

namespace {
std::mutex g_mutex;
Log::Sink g_sink;
} // namespace

namespace Log {

void line(std::string_view component, std::string_view text)
{
    std::string out;
    out.reserve(component.size() + text.size() + 3);
    out += '[';
    out += component;
    out += "] ";
    out += text;
    std::lock_guard lock(g_mutex);
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    // Runs under the lock: a sink must not call line or setSink.
    if (g_sink)
        g_sink(out);
}

void setSink(Sink sink)
{
    std::lock_guard lock(g_mutex);
    g_sink = std::move(sink);
}

} // namespace Log
