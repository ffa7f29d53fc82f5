#pragma once
// The AI service's chapter answer and the sanitizer that turns it, untrusted, into clean
// chapters and publishing text for a project.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/model/chapter.hpp"
#include "core/model/json_coding.hpp"
#include "core/model/project.hpp"

namespace qm {

struct AIChapterPlan {
    struct Item {
        double start = 0;  // source seconds, as the service understood them
        std::string title;
        friend bool operator==(const Item&, const Item&) = default;
    };

    std::string title;
    std::string summary;
    std::optional<double> thumbnailTime;  // "thumbnail_time"
    std::vector<Item> chapters;

    friend bool operator==(const AIChapterPlan&, const AIChapterPlan&) = default;
};

// Both keys of an item are required.
template <>
struct JsonCodec<AIChapterPlan::Item> {
    static Json encode(const AIChapterPlan::Item& item);
    static AIChapterPlan::Item decode(const Json& json);
};

// Each key falls back on its own; one bad item empties the whole chapter list. Only input
// that is not an object fails.
template <>
struct JsonCodec<AIChapterPlan> {
    static Json encode(const AIChapterPlan& plan);
    static AIChapterPlan decode(const Json& json);
};

struct ChapterSanitizer {
    // Longest chapter title, in user-perceived characters.
    static constexpr std::size_t maxTitleLength = 60;
    // Least distance between two chapters on the output timeline, seconds.
    static constexpr double minSpacing = 8;

    // The plan's usable chapters, placed on kept material (a chapter in a cut moves to the
    // next kept clip), at least minSpacing apart, the first at the start of the video; in
    // output order, with source times and fresh ids. Never fails.
    static std::vector<Chapter> chapters(const AIChapterPlan& plan, const Project& project);

    // The plan's title and summary cleaned and shortened, and its thumbnail time clamped
    // into the recording when that time is kept in the edit. Never fails.
    static PublishingInfo publishing(const AIChapterPlan& plan, const Project& project);
};

}  // namespace qm
