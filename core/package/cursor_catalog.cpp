#include "core/package/cursor_catalog.hpp"

namespace qm {

std::optional<std::filesystem::path> CursorCatalog::imagePath(const Entry& entry,
                                                              const std::filesystem::path& cursorsFolder) {
    if (!isPlainFileName(entry.file)) return std::nullopt;
    return cursorsFolder / entry.file;
}

Json JsonCodec<CursorCatalog::Entry>::encode(const CursorCatalog::Entry& v) {
    return JsonWriter()
        .set("id", v.id)
        .set("file", v.file)
        .set("hotspot", v.hotspot)
        .set("pointSize", v.pointSize)
        .set("pixelScale", v.pixelScale)
        .set("fingerprint", v.fingerprint)
        .take();
}

CursorCatalog::Entry JsonCodec<CursorCatalog::Entry>::decode(const Json& j) {
    JsonReader r(j, "A cursor catalog entry");
    CursorCatalog::Entry e;
    e.id = r.required<std::uint16_t>("id");
    e.file = r.required<std::string>("file");
    e.hotspot = r.required<Point2>("hotspot");
    e.pointSize = r.required<Size2>("pointSize");
    e.pixelScale = r.required<double>("pixelScale");
    e.fingerprint = r.required<std::string>("fingerprint");
    return e;
}

Json JsonCodec<CursorCatalog>::encode(const CursorCatalog& v) { return JsonWriter().set("entries", v.entries).take(); }

CursorCatalog JsonCodec<CursorCatalog>::decode(const Json& j) {
    JsonReader r(j, "The cursor catalog");
    return CursorCatalog{r.required<std::vector<CursorCatalog::Entry>>("entries")};
}

}  // namespace qm
