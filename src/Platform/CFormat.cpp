/*
 * Formats printf-style arguments into a std::string or QString, and a float into the shortest
 * decimal text that reads back as the same float.
 */
#include "Platform/CFormat.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {

std::string vformat(const char* format, va_list args)
{
    // The first pass uses up a copy, because args must still be unread if a second pass is needed.
    va_list copy;
    va_copy(copy, args);
    char small[256];
    const int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0)
        return {};
    // The count leaves out the final NUL: 255 characters fit here, 256 need a buffer of 257.
    if (static_cast<size_t>(n) < sizeof small)
        return std::string(small, static_cast<size_t>(n));
    std::vector<char> big(static_cast<size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), format, args);
    return std::string(big.data(), static_cast<size_t>(n));
}

} // namespace

std::string cformat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string out = vformat(format, args);
    va_end(args);
    return out;
}

QString qcformat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string out = vformat(format, args);
    va_end(args);
    return QString::fromStdString(out);
}

std::string shortestText(float value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}
