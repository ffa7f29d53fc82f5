#include "app/shell/log_categories.hpp"

#include <QLoggingCategory>

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "core/model/log.hpp"

namespace qm {

namespace {

// A category keeps the pointer to its name: both live as long as the program.
struct Category {
    std::string name;
    std::unique_ptr<QLoggingCategory> category;
};

QLoggingCategory& categoryFor(std::string_view area) {
    static std::mutex mutex;
    static std::map<std::string, Category, std::less<>> categories;
    std::lock_guard lock(mutex);
    auto found = categories.find(area);
    if (found == categories.end()) {
        Category made{"quillmere." + std::string(area), nullptr};
        found = categories.emplace(std::string(area), std::move(made)).first;
        found->second.category = std::make_unique<QLoggingCategory>(found->second.name.c_str(), QtInfoMsg);
    }
    return *found->second.category;
}

bool enabled(const QLoggingCategory& category, LogLevel level) {
    switch (level) {
    case LogLevel::debug: return category.isDebugEnabled();
    case LogLevel::info: return category.isInfoEnabled();
    case LogLevel::warning: return category.isWarningEnabled();
    case LogLevel::error: return category.isCriticalEnabled();
    }
    return true;
}

}  // namespace

void installLogCategories(bool verbose) {
    if (verbose) QLoggingCategory::setFilterRules(QStringLiteral("quillmere.*.debug=true"));
    setLogHook([](LogLevel level, std::string_view area, std::string_view message) {
        if (!enabled(categoryFor(area), level)) return;
        std::fputs(logLine(level, area, message).c_str(), stderr);
    });
}

}  // namespace qm
