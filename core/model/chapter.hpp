#pragma once
// Chapter marks of a video and the text it is published with. Times are source seconds.
#include <optional>
#include <string>

#include "core/model/json_coding.hpp"
#include "core/model/uuid.hpp"

namespace qm {

struct Chapter {
    Uuid id;
    double start = 0;  // source seconds
    std::string title;

    friend bool operator==(const Chapter&, const Chapter&) = default;
};

struct PublishingInfo {
    std::string title;
    std::string summary;
    std::optional<double> thumbnailTime;  // source seconds

    friend bool operator==(const PublishingInfo&, const PublishingInfo&) = default;
};

// Every key of a chapter is required.
template <>
struct JsonCodec<Chapter> {
    static Json encode(const Chapter& chapter);
    static Chapter decode(const Json& json);
};

// Never fails on a key: each falls back on its own; only a non-object fails.
template <>
struct JsonCodec<PublishingInfo> {
    static Json encode(const PublishingInfo& info);
    static PublishingInfo decode(const Json& json);
};

}  // namespace qm
