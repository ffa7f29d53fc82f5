#pragma once
// The shape every item of a segment track shares: an identifier and a start and end in
// source seconds, with the derived range. Generic track operations (repair, placing,
// moving, resizing) are written once against this concept.
#include <concepts>

#include "core/model/geometry.hpp"
#include "core/model/uuid.hpp"

namespace qm {

template <class S>
concept TimedSegment = requires(S s, const S cs) {
    { s.id } -> std::convertible_to<Uuid>;
    { s.start } -> std::convertible_to<double>;
    { s.end } -> std::convertible_to<double>;
    { cs.range() } -> std::same_as<TimeRange>;
};

}  // namespace qm
