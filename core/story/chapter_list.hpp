#pragma once
// The chapter list of a finished video: a project's chapters in output time, sorted, with
// a chapter at the very start and none closer than a second to the one before, and the
// time stamps viewers see. Stateless.
#include <string>
#include <vector>

#include "core/model/chapter.hpp"
#include "core/motion/timeline_mapper.hpp"

namespace qm {

// One chapter of the edited video.
struct OutputChapter {
    double start = 0;  // output seconds
    std::string title;
    friend bool operator==(const OutputChapter&, const OutputChapter&) = default;
};

struct ChapterFormatter {
    // Chapters placed on the output timeline, titles trimmed; those in cut-out time or with
    // blank titles are left out. The first starts at 0 (an "Intro" is put in front of a
    // first chapter more than 0.5 s in); one less than 1 s after the last kept is dropped.
    static std::vector<OutputChapter> outputChapters(const std::vector<Chapter>& chapters,
                                                     const TimelineMapper& mapper);

    // Whole seconds (truncated) as "m:ss", or "h:mm:ss" from an hour on; negative is 0.
    static std::string timestamp(double seconds);

    // One "time title" line per output chapter, joined by line feeds; empty for none.
    static std::string youtube(const std::vector<Chapter>& chapters, const TimelineMapper& mapper);
};

}  // namespace qm
