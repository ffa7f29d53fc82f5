#include "core/story/chapter_list.hpp"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "core/model/geometry.hpp"
#include "core/model/text_cleaning.hpp"
#include "core/motion/timeline_mapper.hpp"

namespace qm {

std::vector<OutputChapter> ChapterFormatter::outputChapters(const std::vector<Chapter>& chapters,
                                                            const TimelineMapper& mapper) {
    std::vector<OutputChapter> placed;
    for (const Chapter& chapter : chapters)
        if (const auto at = mapper.outputAtSource(chapter.start))
            placed.push_back({*at, trimmingWhitespaceAndNewlines(chapter.title)});
    std::stable_sort(placed.begin(), placed.end(),
                     [](const OutputChapter& a, const OutputChapter& b) { return a.start < b.start; });
    std::erase_if(placed, [](const OutputChapter& c) { return c.title.empty(); });
    if (placed.empty()) return {};

    if (placed.front().start > 0.5)
        placed.insert(placed.begin(), OutputChapter{0, "Intro"});
    else
        placed.front().start = 0;

    std::vector<OutputChapter> kept;
    for (OutputChapter& c : placed)
        if (kept.empty() || c.start - kept.back().start >= 1.0) kept.push_back(std::move(c));
    return kept;
}

std::string ChapterFormatter::timestamp(double seconds) {
    const std::int64_t s = truncatedInt(seconds > 0 ? seconds : 0.0, 0);
    char buffer[64];
    if (s < 3600)
        std::snprintf(buffer, sizeof buffer, "%" PRId64 ":%02" PRId64, s / 60, s % 60);
    else
        std::snprintf(buffer, sizeof buffer, "%" PRId64 ":%02" PRId64 ":%02" PRId64, s / 3600, (s % 3600) / 60, s % 60);
    return buffer;
}

std::string ChapterFormatter::youtube(const std::vector<Chapter>& chapters, const TimelineMapper& mapper) {
    std::string out;
    for (const OutputChapter& c : outputChapters(chapters, mapper)) {
        if (!out.empty()) out += "\n";
        out += timestamp(c.start) + " " + c.title;
    }
    return out;
}

}  // namespace qm
