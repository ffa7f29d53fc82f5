#pragma once
// The catalog of recorded cursor images (recording/cursors/catalog.json): one entry per
// distinct image, keyed by the identifier that cursor log records carry.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/geometry.hpp"
#include "core/package/file_io.hpp"
#include "core/model/json_coding.hpp"

namespace qm {

struct CursorCatalog {
    struct Entry {
        std::uint16_t id = 0;     // the identifier cursor log records use
        std::string file;         // PNG file name inside recording/cursors/
        Point2 hotspot;           // points from the image's top-left corner
        Size2 pointSize;          // image size in points
        double pixelScale = 0;    // pixels per point of the stored PNG
        std::string fingerprint;  // opaque; recognises an image already stored

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    std::vector<Entry> entries;  // in the order the images were first seen

    // Where an entry's image lives inside `cursorsFolder`; absent when the entry's file
    // name is not a plain file name (the catalog may come from someone else's package),
    // so such an entry counts as one whose image is missing.
    static std::optional<std::filesystem::path> imagePath(const Entry& entry,
                                                          const std::filesystem::path& cursorsFolder);

    friend bool operator==(const CursorCatalog&, const CursorCatalog&) = default;
};

// Every key is written and every key is required; a bad entry fails the whole catalog.
template <>
struct JsonCodec<CursorCatalog::Entry> {
    static Json encode(const CursorCatalog::Entry& v);
    static CursorCatalog::Entry decode(const Json& j);
};
template <>
struct JsonCodec<CursorCatalog> {
    static Json encode(const CursorCatalog& v);
    static CursorCatalog decode(const Json& j);
};

}  // namespace qm
