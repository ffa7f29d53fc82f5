#pragma once
// Turns each distinct cursor image of a take into a 16-bit identifier, writes the image once
// as recording/cursors/<id>.png (four pixels per point) and keeps the cursor catalog up to
// date. Images are recognised by a fingerprint of their hot spot, size and a 16 × 16
// rendering, so the same shape seen twice gets one identifier; the server's cursor serial is
// only a shortcut for an image seen before. A serial seen before with another hot spot is the
// same picture whose hot spot the source corrected: its entry takes the new hot spot (the
// stored PNG stays), so the log's records of that picture all draw it at the right place.
//
// Identifiers are 16-bit. Once 65536 distinct images are stored the cache is full: a further
// new image gets no identifier (idFor answers none) and the recorder keeps showing the last
// identifier it had, rather than reusing another image's number.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "capture/serial_queue.hpp"
#include "core/package/project_package.hpp"
#include "platform/input/x11_input.hpp"

namespace qm {

class CursorImageCache {
public:
    static constexpr std::size_t capacity = 65536;
    static constexpr int pixelScale = 4;

    explicit CursorImageCache(ProjectPackage package);

    // The identifier of the image; a new image is added to the catalog (saved at once) and its
    // PNG queued for writing. None once the cache is full.
    std::optional<std::uint16_t> idFor(const CursorImage& image);

    std::vector<CursorCatalog::Entry> entries() const;
    // Waits until every queued PNG is written.
    void waitForWrites() { io_.drain(); }

    // FNV-1a (64-bit, whole values) over hot spot × 16, size × 16, then the 256 pixels of a
    // 16 × 16 rendering as little-endian RGBA words; lowercase hexadecimal.
    static std::string fingerprint(const CursorImage& image);
    // The straight RGBA pixels of the PNG: width × 4 by height × 4.
    static std::vector<std::uint8_t> renderScaled(const CursorImage& image);

private:
    void correctHotspot(std::uint16_t id, const CursorImage& image);

    ProjectPackage package_;
    mutable std::mutex lock_;
    std::map<std::string, std::uint16_t> byFingerprint_;
    std::map<std::uint32_t, std::uint16_t> bySerial_;
    std::vector<CursorCatalog::Entry> entries_;
    SerialQueue io_{"cursor.images"};
};

}  // namespace qm
