#pragma once
// Chapters proposed without the AI service: a count that grows with the video's length,
// spread over the longest quiet moments between clicks and spoken words, each titled by
// the first words spoken in it. Stateless.
#include <vector>

#include "core/model/chapter.hpp"
#include "core/package/cursor_log.hpp"
#include "core/model/project.hpp"

namespace qm {

struct HeuristicChapters {
    // A non-empty list in output order, source times, fresh ids. Only the clicks' times
    // are read. Never fails.
    static std::vector<Chapter> chapters(const Project& project, const std::vector<ClickEvent>& clicks);
};

}  // namespace qm
