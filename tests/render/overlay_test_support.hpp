#pragma once
// Shared by the tests of the layers over the recording: a small package (640 x 360 points
// and pixels, optionally with a camera, a cursor log and recorded cursor images), plain
// projects on a flat background, motion tracks, pictures, and sprite sources of known sizes.
#include <QImage>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "core/package/cursor_log.hpp"
#include "core/package/file_io.hpp"
#include "render/compositor.hpp"
#include "render/frame_plan.hpp"
#include "render/scene_builder.hpp"
#include "render/sprite_draw.hpp"
#include "support/render_test_support.hpp"

namespace qm::testing {

// A motion track at 120 samples a second whose sample i comes from `make(i)`.
inline std::shared_ptr<const MotionTrack> trackOf(double duration, const std::function<MotionSample(int)>& make,
                                                  std::vector<OutputClick> clicks = {}) {
    std::vector<MotionSample> samples;
    for (int i = 0; i <= static_cast<int>(duration * 120); ++i) samples.push_back(make(i));
    return std::make_shared<MotionTrack>(std::move(samples), std::move(clicks), duration, std::nullopt);
}

inline std::shared_ptr<const MotionTrack> restingTrack(double duration, std::vector<OutputClick> clicks = {}) {
    return trackOf(duration, [](int) { return MotionSample{}; }, std::move(clicks));
}

// A picture of one colour.
inline PixelBufferRef solidPicture(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    auto picture = std::make_shared<PixelBuffer>(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = picture->row(y) + x * 4;
            p[0] = b, p[1] = g, p[2] = r, p[3] = 255;
        }
    return picture;
}

// Black and white squares of `cell` pixels.
inline PixelBufferRef checkerPicture(int width, int height, int cell) {
    auto picture = std::make_shared<PixelBuffer>(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint8_t v = ((x / cell + y / cell) % 2) ? 255 : 0;
            std::uint8_t* p = picture->row(y) + x * 4;
            p[0] = v, p[1] = v, p[2] = v, p[3] = 255;
        }
    return picture;
}

// The variance of the luminance over a rectangle of an image.
inline double lumaVariance(const QImage& image, int x0, int y0, int x1, int y1) {
    double sum = 0, squares = 0;
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const Pixel p = pixelAt(image, x, y);
            const double l = 0.299 * p.r + 0.587 * p.g + 0.114 * p.b;
            sum += l, squares += l * l, ++n;
        }
    if (n == 0) return 0;
    const double mean = sum / n;
    return squares / n - mean * mean;
}

// A project on a flat background with a square-cornered frame, no shadow and no motion blur,
// so probes see exactly what a layer adds.
inline Project plainProject() {
    Project project("Overlays", 10);
    project.look.background.kind = BackgroundKind::color;
    project.look.background.color = {0.1, 0.2, 0.3, 1};
    project.look.shadow.enabled = false;
    project.look.cornerRadius = 0;
    project.look.animation.motionBlurEnabled = false;
    project.look.cursor.clickEffect = ClickEffect::none;
    return project;
}

struct PackageOptions {
    bool camera = false;
    std::vector<CursorEvent> cursorEvents;
    // A recorded cursor image: id, file, image, hotspot and size in points.
    std::optional<CursorCatalog::Entry> cursorEntry;
    QImage cursorImage;
};

class OverlayPackage {
public:
    explicit OverlayPackage(const PackageOptions& options = {}) : package_(folder_.path() / "Overlays.qmproj") {
        package_.createDirectories();
        RecordingManifest::Source source;
        source.pointSize = {640, 360};
        source.pixelSize = {640, 360};
        RecordingManifest::Tracks tracks;
        RecordingManifest::VideoTrack screen;
        screen.file = "screen.mov";
        tracks.screen = screen;
        if (options.camera) {
            RecordingManifest::VideoTrack camera;
            camera.file = "camera.mov";
            camera.width = 320;
            camera.height = 180;
            tracks.camera = camera;
        }
        package_.saveManifest(RecordingManifest(RecordingManifest::State::finished, 10, source, tracks, {}));
        if (!options.cursorEvents.empty()) {
            std::vector<std::uint8_t> bytes;
            for (const CursorEvent& event : options.cursorEvents) CursorLogCodec::encode(event, bytes);
            writeFileAtomically(package_.cursorLogURL(), std::string(bytes.begin(), bytes.end()));
        }
        if (options.cursorEntry) {
            std::filesystem::create_directories(package_.cursorsURL());
            CursorCatalog catalog;
            catalog.entries.push_back(*options.cursorEntry);
            package_.saveCursorCatalog(catalog);
            options.cursorImage.save(QString::fromStdString((package_.cursorsURL() / options.cursorEntry->file).string()),
                                     "PNG");
        }
        assets_ = std::make_shared<RecordingAssets>(package_);
    }

    const std::shared_ptr<const RecordingAssets>& assets() const { return assets_; }
    const ProjectPackage& package() const { return package_; }
    const std::filesystem::path& folder() const { return folder_.path(); }

    // A scene of `project` with `motion`, editable before use.
    RenderScene scene(const Project& project, std::shared_ptr<const MotionTrack> motion) const {
        return *SceneBuilder::makeScene(project, assets_, std::move(motion), {}, {});
    }

private:
    TempFolder folder_;
    ProjectPackage package_;
    std::shared_ptr<const RecordingAssets> assets_;
};

// A cursor log that is not empty (the cursor and the click rings are drawn only for
// recordings that have one).
inline std::vector<CursorEvent> someCursorEvents() {
    CursorEvent event;
    event.t = 0;
    event.x = 0.5f;
    event.y = 0.5f;
    return {event};
}

inline FramePlan planOf(const RenderScene& scene, double time, int W, int H, Size2 recording = {640, 360}) {
    return planFrame(scene, time, W, H, {RenderQuality::performance, false, false}, recording);
}

// Sprite sources that answer sprites of fixed sizes without painting anything.
inline OverlaySpriteSource fixedOverlaySprites(double width, double height) {
    return [=](const OverlaySpriteCache::Kind&) {
        return std::optional<OverlaySpriteCache::Sprite>(OverlaySpriteCache::Sprite{nullptr, width, height, nullptr});
    };
}
inline TextSpriteSource fixedTextSprites(double width, double height) {
    return [=](const std::string&, TextSpriteCache::Style, double, double) {
        return std::optional<TextSpriteCache::Sprite>(TextSpriteCache::Sprite{nullptr, width, height, nullptr});
    };
}

// The bounding box of the pixels that differ from `reference` by more than `tolerance` in
// any channel; empty (width 0) when none does.
inline Rect2 changedArea(const QImage& image, const QImage& reference, int tolerance) {
    int x0 = image.width(), y0 = image.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (near(pixelAt(image, x, y), pixelAt(reference, x, y), tolerance)) continue;
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    if (x1 < 0) return {};
    return {double(x0), double(y0), double(x1 - x0 + 1), double(y1 - y0 + 1)};
}

}  // namespace qm::testing
