#include "core/model/face_sample.hpp"

namespace qm {

Json JsonCodec<FaceSample>::encode(const FaceSample& v) {
    JsonWriter writer;
    writer.set("t", v.t);
    writer.set("x", v.x);
    writer.set("y", v.y);
    return writer.take();
}

FaceSample JsonCodec<FaceSample>::decode(const Json& j) {
    JsonReader reader(j, "face sample");
    const double t = reader.required<double>("t");
    const double x = reader.required<double>("x");
    const double y = reader.required<double>("y");
    return {t, x, y};
}

}  // namespace qm
