#pragma once
// The wallpapers offered behind the recording: eight built-in ones painted from small
// recipes (a base colour and a few soft colour blobs) at any size, and the pictures in the
// system's desktop-backgrounds folder.
#include <QImage>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

class WallpaperCatalog {
public:
    struct Item {
        std::string id;    // "builtin:<key>" or "system:<absolute path>"
        std::string name;  // shown to the user
        friend bool operator==(const Item&, const Item&) = default;
    };
    struct Blob {
        double x = 0;  // centre, fractions of the width and of the height (from the top)
        double y = 0;
        double r = 0;  // radius, fraction of the larger side
        float color[3] = {0, 0, 0};
    };
    struct Recipe {
        std::string key;
        std::string name;
        float base[3] = {0, 0, 0};
        std::vector<Blob> blobs;
    };

    WallpaperCatalog() = delete;

    // The built-in recipes and their items, in catalog order (aurora first, paper last).
    static const std::vector<Recipe>& recipes();
    static const std::vector<Item>& builtins();
    static const Recipe* recipe(std::string_view key);

    // The folder of system pictures, /usr/share/backgrounds; tests hand their own folder to
    // systemWallpapers(folder).
    static std::filesystem::path systemFolder();

    // The pictures directly in the folder whose extension (any case) is heic, jpg, jpeg or
    // png, sorted by file name; empty when the folder cannot be listed.
    static std::vector<Item> systemWallpapers();
    static std::vector<Item> systemWallpapers(const std::filesystem::path& folder);

    // The picture of a wallpaper: a recipe painted at n by n × 9 / 16, or a system picture
    // scaled so that its longer side is at most n. None for an unknown id or an unreadable
    // file.
    static std::optional<QImage> image(std::string_view id, int maxPixelSize);

    // A recipe painted at width by height (premultiplied ARGB32).
    static QImage paint(const Recipe& recipe, int width, int height);
};

// An image file decoded with its orientation applied and reduced so that its longer side is
// at most `maxPixelSize` (never enlarged); none when it cannot be read, and then `problem`
// (when given) says why.
std::optional<QImage> loadThumbnail(const std::filesystem::path& path, int maxPixelSize, std::string* problem = nullptr);

}  // namespace qm
