#include "render/wallpaper_catalog.hpp"

#include <QImageReader>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <system_error>

#include "core/package/file_io.hpp"

namespace qm {

namespace {

constexpr std::string_view kBuiltinPrefix = "builtin:";
constexpr std::string_view kSystemPrefix = "system:";

constexpr const char* kSystemFolder = "/usr/share/backgrounds";

WallpaperCatalog::Blob blob(double x, double y, double r, float cr, float cg, float cb) {
    WallpaperCatalog::Blob b;
    b.x = x;
    b.y = y;
    b.r = r;
    b.color[0] = cr;
    b.color[1] = cg;
    b.color[2] = cb;
    return b;
}

WallpaperCatalog::Recipe makeRecipe(std::string key, std::string name, float r, float g, float b,
                                std::vector<WallpaperCatalog::Blob> blobs) {
    WallpaperCatalog::Recipe out;
    out.key = std::move(key);
    out.name = std::move(name);
    out.base[0] = r;
    out.base[1] = g;
    out.base[2] = b;
    out.blobs = std::move(blobs);
    return out;
}

QColor colorOf(const float rgb[3], double alpha) {
    return QColor::fromRgbF(rgb[0], rgb[1], rgb[2], static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
}

}  // namespace

const std::vector<WallpaperCatalog::Recipe>& WallpaperCatalog::recipes() {
    static const std::vector<Recipe> table = {
        makeRecipe("aurora", "Aurora", 0.05f, 0.06f, 0.16f,
               {blob(0.2, 0.25, 0.75, 0.1f, 0.75f, 0.7f), blob(0.8, 0.2, 0.7, 0.45f, 0.25f, 0.95f),
                blob(0.55, 0.95, 0.8, 0.12f, 0.28f, 0.75f)}),
        makeRecipe("ember", "Ember", 0.16f, 0.04f, 0.12f,
               {blob(0.15, 0.85, 0.85, 0.98f, 0.45f, 0.15f), blob(0.85, 0.2, 0.7, 0.72f, 0.13f, 0.42f),
                blob(0.5, 0.5, 0.5, 0.95f, 0.25f, 0.25f)}),
        makeRecipe("lagoon", "Lagoon", 0.02f, 0.2f, 0.28f,
               {blob(0.8, 0.8, 0.8, 0.3f, 0.9f, 0.8f), blob(0.1, 0.2, 0.7, 0.05f, 0.5f, 0.7f)}),
        makeRecipe("orchid", "Orchid", 0.18f, 0.05f, 0.3f,
               {blob(0.2, 0.8, 0.8, 0.95f, 0.25f, 0.7f), blob(0.85, 0.25, 0.75, 0.5f, 0.3f, 1.0f)}),
        makeRecipe("dusk", "Dusk", 0.09f, 0.08f, 0.26f,
               {blob(0.75, 0.9, 0.85, 0.95f, 0.5f, 0.55f), blob(0.2, 0.5, 0.6, 0.35f, 0.3f, 0.8f)}),
        makeRecipe("meadow", "Meadow", 0.03f, 0.14f, 0.1f,
               {blob(0.8, 0.2, 0.8, 0.55f, 0.85f, 0.3f), blob(0.15, 0.85, 0.7, 0.05f, 0.5f, 0.35f)}),
        makeRecipe("slate", "Slate", 0.16f, 0.17f, 0.19f, {blob(0.3, 0.15, 0.9, 0.33f, 0.35f, 0.39f)}),
        makeRecipe("paper", "Paper", 0.9f, 0.88f, 0.84f,
               {blob(0.75, 0.2, 0.8, 0.98f, 0.96f, 0.92f), blob(0.15, 0.9, 0.7, 0.84f, 0.81f, 0.76f)}),
    };
    return table;
}

const std::vector<WallpaperCatalog::Item>& WallpaperCatalog::builtins() {
    static const std::vector<Item> items = [] {
        std::vector<Item> out;
        for (const Recipe& r : recipes()) out.push_back({std::string(kBuiltinPrefix) + r.key, r.name});
        return out;
    }();
    return items;
}

const WallpaperCatalog::Recipe* WallpaperCatalog::recipe(std::string_view key) {
    for (const Recipe& r : recipes())
        if (r.key == key) return &r;
    return nullptr;
}

std::filesystem::path WallpaperCatalog::systemFolder() { return kSystemFolder; }

std::vector<WallpaperCatalog::Item> WallpaperCatalog::systemWallpapers() { return systemWallpapers(systemFolder()); }

std::vector<WallpaperCatalog::Item> WallpaperCatalog::systemWallpapers(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    if (error) return {};
    for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (error) return {};
        std::string extension = it->path().extension().string();
        if (!extension.empty()) extension.erase(0, 1);
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (extension == "heic" || extension == "jpg" || extension == "jpeg" || extension == "png") {
            names.push_back(it->path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    std::vector<Item> items;
    for (const std::string& name : names) {
        const std::filesystem::path path = folder / name;
        items.push_back({std::string(kSystemPrefix) + path.string(), path.stem().string()});
    }
    return items;
}

std::optional<QImage> WallpaperCatalog::image(std::string_view id, int maxPixelSize) {
    if (id.starts_with(kBuiltinPrefix)) {
        const Recipe* found = recipe(id.substr(kBuiltinPrefix.size()));
        if (found == nullptr || maxPixelSize <= 0) return std::nullopt;
        const int height = maxPixelSize * 9 / 16;
        if (height <= 0) return std::nullopt;
        return paint(*found, maxPixelSize, height);
    }
    if (id.starts_with(kSystemPrefix)) {
        return loadThumbnail(std::filesystem::path(std::string(id.substr(kSystemPrefix.size()))), maxPixelSize);
    }
    return std::nullopt;
}

QImage WallpaperCatalog::paint(const Recipe& recipe, int width, int height) {
    QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32_Premultiplied);
    image.fill(colorOf(recipe.base, 1.0));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const double larger = std::max(width, height);
    for (const Blob& b : recipe.blobs) {
        const QPointF centre(b.x * width, b.y * height);
        QRadialGradient gradient(centre, b.r * larger);
        gradient.setSpread(QGradient::PadSpread);
        for (int i = 0; i <= 12; ++i) {
            const double location = i / 12.0;
            gradient.setColorAt(location, colorOf(b.color, 0.92 * std::pow(1.0 - location, 2.2)));
        }
        painter.fillRect(image.rect(), gradient);
    }
    painter.end();
    return image;
}

std::optional<QImage> loadThumbnail(const std::filesystem::path& path, int maxPixelSize, std::string* problem) {
    if (maxPixelSize <= 0) return std::nullopt;
    try {
        requireRegularFile(path);
    } catch (const FileError& e) {
        if (problem) *problem = e.what();
        return std::nullopt;
    }
    QImageReader reader(QString::fromStdString(path.string()));
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) {
        if (problem) *problem = reader.errorString().toStdString();
        return std::nullopt;
    }
    if (std::max(image.width(), image.height()) > maxPixelSize) {
        image = image.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace qm
