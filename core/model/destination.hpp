#pragma once
// The publish targets an export can be made for. `custom` means settings chosen by hand.
#include "core/model/json_coding.hpp"

namespace qm {

enum class Destination { custom, readmeGIF, slack, socialVertical, youtube4K, docs };

template <>
struct EnumStrings<Destination> {
    static constexpr std::array<std::pair<Destination, std::string_view>, 6> names{{
        {Destination::custom, "custom"},
        {Destination::readmeGIF, "readmeGIF"},
        {Destination::slack, "slack"},
        {Destination::socialVertical, "socialVertical"},
        {Destination::youtube4K, "youtube4K"},
        {Destination::docs, "docs"},
    }};
};

}  // namespace qm
