#include "core/editing/typing_detector.hpp"
#include "core/package/key_log.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace qm {
namespace {

bool isTypingKey(const KeyEvent& e) {
    if (e.hasCommandModifier() || e.repeat) return false;
    static constexpr std::array<std::string_view, 10> navigation{
        "left", "right", "up", "down", "home", "end", "pageup", "pagedown", "esc", "escape"};
    std::string lower = e.key;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return std::find(navigation.begin(), navigation.end(), lower) == navigation.end();
}

}  // namespace

std::vector<TypingSuggestion> TypingDetector::detect(const std::vector<KeyEvent>& events) {
    std::vector<TypingSuggestion> out;
    bool open = false;
    double first = 0;
    double last = 0;
    std::size_t count = 0;
    auto closeBurst = [&] {
        if (!open) return;
        const double length = last + 0.1 - first;
        const double rate = static_cast<double>(count) / std::max(length, 0.001);
        if (length >= minDuration && rate >= minRate)
            out.push_back({{first, last + 0.1}, rate, std::min(4.0, std::max(2.0, rate / minRate))});
    };
    for (const KeyEvent& e : events) {
        if (!isTypingKey(e)) continue;
        if (open && e.t - last <= maxGap) {
            last = e.t;
            ++count;
            continue;
        }
        closeBurst();
        open = true;
        first = last = e.t;
        count = 1;
    }
    closeBurst();
    return out;
}

}  // namespace qm
