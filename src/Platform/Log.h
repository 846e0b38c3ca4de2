#pragma once

#include <functional>
#include <string>
#include <string_view>

// One log line on standard output: "[Component] text", flushed at once.
namespace Log {

void line(std::string_view component, std::string_view text);

// Tests observe log lines through a sink; the line still goes to stdout.
using Sink = std::function<void(const std::string& line)>;
void setSink(Sink sink);

} // namespace Log
