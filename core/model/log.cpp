#include "core/model/log.hpp"

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "core/model/console_text.hpp"

namespace qm {
namespace {

std::mutex& hookMutex() {
    static std::mutex m;
    return m;
}

std::shared_ptr<const LogHook>& hookSlot() {
    static std::shared_ptr<const LogHook> hook;
    return hook;
}

const char* levelName(LogLevel level) {
    switch (level) {
        case LogLevel::debug: return "debug";
        case LogLevel::info: return "info";
        case LogLevel::warning: return "warning";
        case LogLevel::error: return "error";
    }
    return "?";
}

}  // namespace

std::string logLine(LogLevel level, std::string_view category, std::string_view message) {
    return "quillmere [" + std::string(category) + "] " + levelName(level) + ": " + consoleText(message) + "\n";
}

void setLogHook(LogHook hook) {
    std::lock_guard lock(hookMutex());
    hookSlot() = hook ? std::make_shared<const LogHook>(std::move(hook)) : nullptr;
}

void logMessage(LogLevel level, std::string_view category, std::string_view message) {
    std::shared_ptr<const LogHook> hook;
    {
        std::lock_guard lock(hookMutex());
        hook = hookSlot();
    }
    if (hook) {
        (*hook)(level, category, message);
        return;
    }
    if (level == LogLevel::debug) return;
    // One message is one line, whatever text it quotes.
    std::fputs(logLine(level, category, message).c_str(), stderr);
}

}  // namespace qm
