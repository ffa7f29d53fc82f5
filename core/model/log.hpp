#pragma once
// The core's one way to say something went wrong without failing the caller. By default
// messages go to standard error; the application routes them to its own logger.
#include <functional>
#include <string>
#include <string_view>

namespace qm {

enum class LogLevel { debug, info, warning, error };

using LogHook = std::function<void(LogLevel level, std::string_view category, std::string_view message)>;

// Replaces the hook (an empty function restores the standard-error default). Thread-safe.
void setLogHook(LogHook hook);

// The line standard error gets for a message: "quillmere [area] warning: text", the text's
// control characters escaped, ending in a line feed.
std::string logLine(LogLevel level, std::string_view category, std::string_view message);

// Sends one message through the current hook. Thread-safe.
void logMessage(LogLevel level, std::string_view category, std::string_view message);

inline void logWarning(std::string_view category, std::string_view message) {
    logMessage(LogLevel::warning, category, message);
}
inline void logError(std::string_view category, std::string_view message) {
    logMessage(LogLevel::error, category, message);
}

}  // namespace qm
