#include "capture/cursor_image_cache.hpp"

#include <algorithm>
#include <cstdio>

namespace qm {

namespace {

constexpr std::uint64_t fnvOffset = 0xcbf29ce484222325ULL;
constexpr std::uint64_t fnvPrime = 0x100000001b3ULL;

void step(std::uint64_t& h, std::uint64_t v) { h = (h ^ v) * fnvPrime; }

// One premultiplied ARGB pixel as premultiplied RGBA bytes packed little-endian (red lowest).
std::uint32_t premultipliedRGBA(std::uint32_t argb) {
    const std::uint32_t a = argb >> 24, r = (argb >> 16) & 0xff, g = (argb >> 8) & 0xff, b = argb & 0xff;
    return r | (g << 8) | (b << 16) | (a << 24);
}

}  // namespace

CursorImageCache::CursorImageCache(ProjectPackage package) : package_(std::move(package)) {}

std::string CursorImageCache::fingerprint(const CursorImage& image) {
    std::uint64_t h = fnvOffset;
    step(h, static_cast<std::uint64_t>(image.hotspotX) * 16);
    step(h, static_cast<std::uint64_t>(image.hotspotY) * 16);
    step(h, static_cast<std::uint64_t>(image.width) * 16);
    step(h, static_cast<std::uint64_t>(image.height) * 16);
    const bool drawable = image.width > 0 && image.height > 0 &&
                          image.argb.size() >= static_cast<std::size_t>(image.width) * image.height;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            std::uint32_t pixel = 0;
            if (drawable) {
                const int sx = (2 * x + 1) * image.width / 32;
                const int sy = (2 * y + 1) * image.height / 32;
                pixel = premultipliedRGBA(image.argb[static_cast<std::size_t>(sy) * image.width + sx]);
            }
            step(h, pixel);
        }
    char text[17];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(h));
    return text;
}

std::vector<std::uint8_t> CursorImageCache::renderScaled(const CursorImage& image) {
    const int w = image.width * pixelScale, h = image.height * pixelScale;
    std::vector<std::uint8_t> rgba;
    if (w <= 0 || h <= 0 || image.argb.size() < static_cast<std::size_t>(image.width) * image.height) return rgba;
    rgba.resize(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = image.argb[static_cast<std::size_t>(y / pixelScale) * image.width + x / pixelScale];
            const std::uint32_t a = p >> 24;
            auto unpremultiply = [a](std::uint32_t c) {
                return static_cast<std::uint8_t>(a == 0 ? 0 : std::min<std::uint32_t>(255, (c * 255 + a / 2) / a));
            };
            std::uint8_t* out = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
            out[0] = unpremultiply((p >> 16) & 0xff);
            out[1] = unpremultiply((p >> 8) & 0xff);
            out[2] = unpremultiply(p & 0xff);
            out[3] = static_cast<std::uint8_t>(a);
        }
    return rgba;
}

std::optional<std::uint16_t> CursorImageCache::idFor(const CursorImage& image) {
    std::lock_guard guard(lock_);
    if (image.serial != 0) {
        if (auto it = bySerial_.find(image.serial); it != bySerial_.end()) {
            correctHotspot(it->second, image);
            return it->second;
        }
    }
    const std::string fp = fingerprint(image);
    if (auto it = byFingerprint_.find(fp); it != byFingerprint_.end()) {
        if (image.serial != 0) bySerial_[image.serial] = it->second;
        return it->second;
    }
    if (entries_.size() >= capacity) return std::nullopt;
    const auto id = static_cast<std::uint16_t>(entries_.size());
    byFingerprint_[fp] = id;
    if (image.serial != 0) bySerial_[image.serial] = id;
    CursorCatalog::Entry entry;
    entry.id = id;
    entry.file = std::to_string(id) + ".png";
    entry.hotspot = Point2{static_cast<double>(image.hotspotX), static_cast<double>(image.hotspotY)};
    entry.pointSize = Size2{static_cast<double>(image.width), static_cast<double>(image.height)};
    entry.pixelScale = pixelScale;
    entry.fingerprint = fp;
    entries_.push_back(entry);

    std::vector<std::uint8_t> pixels = renderScaled(image);
    if (!pixels.empty()) {
        const std::string path = (package_.cursorsURL() / entry.file).string();
        const int w = image.width * pixelScale, h = image.height * pixelScale;
        io_.post([path, w, h, pixels = std::move(pixels)] { writeRGBAPNG(path, w, h, pixels); });
    }
    package_.saveCursorCatalog(CursorCatalog{entries_});
    return id;
}

void CursorImageCache::correctHotspot(std::uint16_t id, const CursorImage& image) {
    CursorCatalog::Entry& entry = entries_[id];
    const Point2 hotspot{static_cast<double>(image.hotspotX), static_cast<double>(image.hotspotY)};
    if (entry.hotspot == hotspot) return;
    if (const auto old = byFingerprint_.find(entry.fingerprint); old != byFingerprint_.end() && old->second == id)
        byFingerprint_.erase(old);
    entry.hotspot = hotspot;
    entry.fingerprint = fingerprint(image);
    byFingerprint_[entry.fingerprint] = id;
    package_.saveCursorCatalog(CursorCatalog{entries_});
}

std::vector<CursorCatalog::Entry> CursorImageCache::entries() const {
    std::lock_guard guard(lock_);
    return entries_;
}

}  // namespace qm
