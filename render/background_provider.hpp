#pragma once
// The picture behind the recording, as one texture of the canvas size: a wallpaper, a
// two-colour gradient, a plain colour or the user's image, optionally blurred. Painted on
// the CPU and kept, so it is painted again only when the settings or the size change.
#include <QImage>

#include <filesystem>
#include <memory>
#include <optional>

#include "core/model/look_settings.hpp"
#include "platform/gpu/gpu_texture.hpp"

namespace qm {

class BackgroundProvider {
public:
    // `projectDirectory` is the package folder; a relative image path is looked up in it.
    // Nothing opens the GPU before a texture is asked for.
    explicit BackgroundProvider(std::optional<std::filesystem::path> projectDirectory);

    // The texture for these settings at width × height (on the shared GPU); the previous one
    // when painting fails (possibly of other settings, or none).
    std::shared_ptr<gpu::Texture> texture(const BackgroundSettings& settings, int width, int height);

    // The same picture as a premultiplied ARGB32 image, for drawing on the CPU: painted once
    // per change of settings or size and kept; a null image when it cannot be made.
    const QImage& image(const BackgroundSettings& settings, int width, int height);

    // The picture itself, painted on the CPU; a null image when it cannot be made.
    static QImage paint(const BackgroundSettings& settings, int width, int height,
                        const std::optional<std::filesystem::path>& projectDirectory = std::nullopt);

    const std::optional<std::filesystem::path>& projectDirectory() const { return projectDirectory_; }
    // How many times a picture was painted (for checks).
    int paintCount() const { return paints_; }

private:
    struct Key {
        BackgroundSettings settings;
        int width = 0;
        int height = 0;
        friend bool operator==(const Key&, const Key&) = default;
    };

    std::optional<Key> cachedKey_;
    std::shared_ptr<gpu::Texture> cached_;
    std::optional<Key> imageKey_;
    QImage image_;
    std::optional<std::filesystem::path> projectDirectory_;
    int paints_ = 0;
};

}  // namespace qm
