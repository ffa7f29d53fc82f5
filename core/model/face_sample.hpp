#pragma once
// One point of the camera's face track, as the face analysis finds it and the camera bubble
// follows it.
#include "core/model/json_coding.hpp"

namespace qm {

// In seconds of the camera recording and fractions of its frame (y from the top). Stored as
// {"t", "x", "y"}, all three required.
struct FaceSample {
    double t = 0;
    double x = 0;
    double y = 0;
    friend bool operator==(const FaceSample&, const FaceSample&) = default;
};

template <>
struct JsonCodec<FaceSample> {
    static Json encode(const FaceSample& v);
    static FaceSample decode(const Json& j);
};

}  // namespace qm
