#include "core/export/export_timing.hpp"

#include <algorithm>
#include <cmath>

#include "core/model/text_cleaning.hpp"

namespace qm {

double GifDelayRounder::delayFor(double pendingDelay) {
    const double total = pendingDelay + remainder_;
    double d = std::round(total * 100) / 100;
    d = std::max(d, 0.02);
    remainder_ = total - d;
    return d;
}

std::string storableChapterTitle(std::string_view title) {
    constexpr std::size_t maxCharacters = 1000;
    constexpr std::size_t maxBytes = 65535;
    std::string cut = characterPrefix(title, maxCharacters);
    if (cut.size() <= maxBytes) return cut;
    // Halve the character count until it fits, then grow back one character at a time.
    std::size_t count = characterCount(cut);
    std::size_t lo = 0, hi = count;
    while (lo < hi) {
        const std::size_t mid = (lo + hi + 1) / 2;
        if (characterPrefix(cut, mid).size() <= maxBytes) lo = mid;
        else hi = mid - 1;
    }
    return characterPrefix(cut, lo);
}

std::vector<ExportChapter> exportChapters(const std::vector<OutputChapterMark>& marks, double outputDuration) {
    std::vector<ExportChapter> out;
    out.reserve(marks.size());
    for (std::size_t k = 0; k < marks.size(); ++k) {
        const double end = k + 1 < marks.size() ? marks[k + 1].start : outputDuration;
        out.push_back({marks[k].start, std::max(0.1, end - marks[k].start), storableChapterTitle(marks[k].title)});
    }
    return out;
}

}  // namespace qm
