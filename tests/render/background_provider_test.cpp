// Wallpapers and the background texture: the built-in recipes, the system pictures folder,
// every kind of background, blur, and the one-texture cache.
#include <gtest/gtest.h>

#include <QPainter>

#include <fstream>

#include "render/background_provider.hpp"
#include "render/texture_upload.hpp"
#include "render/wallpaper_catalog.hpp"
#include "support/render_test_support.hpp"

namespace qm {
namespace {

using testing::near;
using testing::Pixel;
using testing::pixelAt;
using testing::TempFolder;

TEST(WallpaperCatalog, ListsTheEightBuiltInsAndPaintsThemAtTheAskedSize) {
    const auto& items = WallpaperCatalog::builtins();
    ASSERT_EQ(items.size(), 8u);
    EXPECT_EQ(items.front(), (WallpaperCatalog::Item{"builtin:aurora", "Aurora"}));
    EXPECT_EQ(items.back(), (WallpaperCatalog::Item{"builtin:paper", "Paper"}));

    auto large = WallpaperCatalog::image("builtin:slate", 1280);
    ASSERT_TRUE(large);
    EXPECT_EQ(large->size(), QSize(1280, 720));
    auto small = WallpaperCatalog::image("builtin:slate", 100);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->size(), QSize(100, 56));
    EXPECT_FALSE(WallpaperCatalog::image("builtin:granite", 100));
    EXPECT_FALSE(WallpaperCatalog::image("slate", 100));

    // Slate's one blob sits at the upper left; the lower right keeps the base colour.
    const Pixel corner = pixelAt(*small, 99, 55);
    EXPECT_TRUE(near(corner, {41, 43, 48, 255}, 3)) << corner;
    EXPECT_GT(pixelAt(*small, 30, 8).b, corner.b + 20);
}

TEST(WallpaperCatalog, ListsSystemPicturesByExtensionInNameOrder) {
    TempFolder folder;
    for (const char* name : {"b-lake.png", "Alps.HEIC", "notes.txt", "c-sea.jpeg"}) {
        std::ofstream(folder.path() / name) << "x";
    }
    std::filesystem::create_directory(folder.path() / "nested.png");  // a folder is listed like any name
    auto items = WallpaperCatalog::systemWallpapers(folder.path());
    std::vector<std::string> names;
    for (const auto& item : items) names.push_back(item.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Alps", "b-lake", "c-sea", "nested"}));
    EXPECT_EQ(items.front().id, "system:" + (folder.path() / "Alps.HEIC").string());
    EXPECT_TRUE(WallpaperCatalog::systemWallpapers(folder.path() / "missing").empty());

    // A system id names a picture file; an unreadable one gives nothing.
    QImage picture(40, 20, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(10, 200, 30));
    ASSERT_TRUE(picture.save(QString::fromStdString((folder.path() / "green.png").string())));
    auto thumbnail = WallpaperCatalog::image("system:" + (folder.path() / "green.png").string(), 16);
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->size(), QSize(16, 8));
    EXPECT_FALSE(WallpaperCatalog::image("system:" + (folder.path() / "b-lake.png").string(), 16));
}

BackgroundSettings backgroundOf(BackgroundKind kind) {
    BackgroundSettings settings;
    settings.kind = kind;
    return settings;
}

TEST(BackgroundProvider, PaintsWallpapersAtLeast1280WideAndScalesThemToFill) {
    const QImage painted = BackgroundProvider::paint(backgroundOf(BackgroundKind::wallpaper), 640, 360);
    ASSERT_EQ(painted.size(), QSize(640, 360));
    const QImage expected = WallpaperCatalog::image("builtin:aurora", 1280)->scaled(640, 360, Qt::IgnoreAspectRatio,
                                                                                     Qt::SmoothTransformation);
    for (auto [x, y] : {std::pair{0, 0}, {320, 180}, {639, 359}, {100, 300}}) {
        EXPECT_TRUE(near(pixelAt(painted, x, y), pixelAt(expected, x, y), 3)) << x << "," << y;
    }
    // A wallpaper that does not exist shows Aurora.
    BackgroundSettings unknown = backgroundOf(BackgroundKind::wallpaper);
    unknown.wallpaperID = "builtin:granite";
    EXPECT_EQ(BackgroundProvider::paint(unknown, 64, 36), BackgroundProvider::paint(backgroundOf(BackgroundKind::wallpaper), 64, 36));
}

TEST(BackgroundProvider, PaintsGradientsColoursAndImages) {
    BackgroundSettings gradient = backgroundOf(BackgroundKind::gradient);
    gradient.gradient = {{1, 0, 0, 1}, {0, 0, 1, 0.2}, 0};
    QImage across = BackgroundProvider::paint(gradient, 200, 100);
    EXPECT_TRUE(near(pixelAt(across, 0, 50), {245, 0, 10, 255}, 12)) << pixelAt(across, 0, 50);
    EXPECT_TRUE(near(pixelAt(across, 199, 50), {10, 0, 245, 255}, 12)) << pixelAt(across, 199, 50);
    gradient.gradient.angle = 90;
    QImage down = BackgroundProvider::paint(gradient, 200, 100);
    // The gradient spans the diagonal, so the edges show a mix: mostly red at the top.
    EXPECT_TRUE(near(pixelAt(down, 100, 0), {184, 0, 71, 255}, 3)) << pixelAt(down, 100, 0);
    EXPECT_TRUE(near(pixelAt(down, 100, 99), {71, 0, 184, 255}, 3)) << pixelAt(down, 100, 99);
    EXPECT_TRUE(near(pixelAt(down, 0, 0), pixelAt(down, 199, 0), 1));

    BackgroundSettings colour = backgroundOf(BackgroundKind::color);
    colour.color = {0.2, 0.4, 0.6, 0.1};  // drawn opaque
    EXPECT_TRUE(near(pixelAt(BackgroundProvider::paint(colour, 8, 8), 4, 4), {51, 102, 153, 255}, 1));

    TempFolder folder;
    QImage picture(30, 10, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(200, 10, 10));
    ASSERT_TRUE(picture.save(QString::fromStdString((folder.path() / "red.png").string())));
    BackgroundSettings image = backgroundOf(BackgroundKind::image);
    image.imagePath = (folder.path() / "red.png").string();
    EXPECT_TRUE(near(pixelAt(BackgroundProvider::paint(image, 40, 40), 20, 20), {200, 10, 10, 255}, 2));
    // Relative paths are looked up in the project folder.
    image.imagePath = "red.png";
    EXPECT_TRUE(near(pixelAt(BackgroundProvider::paint(image, 40, 40, folder.path()), 5, 5), {200, 10, 10, 255}, 2));
    // A missing image shows Aurora.
    image.imagePath = (folder.path() / "gone.png").string();
    EXPECT_EQ(BackgroundProvider::paint(image, 64, 36), BackgroundProvider::paint(backgroundOf(BackgroundKind::wallpaper), 64, 36));
}

TEST(BackgroundProvider, BlursOnlyAboveTheThreshold) {
    BackgroundSettings settings = backgroundOf(BackgroundKind::gradient);
    settings.gradient = {{0, 0, 0, 1}, {1, 1, 1, 1}, 0};
    const QImage sharp = BackgroundProvider::paint(settings, 200, 20);
    settings.blur = 0.001;
    EXPECT_EQ(BackgroundProvider::paint(settings, 200, 20), sharp);
    // A hard edge in a colour picture shows the blur: half the canvas red, half blue.
    settings.kind = BackgroundKind::image;
    TempFolder folder;
    QImage halves(200, 20, QImage::Format_ARGB32_Premultiplied);
    halves.fill(Qt::red);
    QPainter(&halves).fillRect(100, 0, 100, 20, Qt::blue);
    ASSERT_TRUE(halves.save(QString::fromStdString((folder.path() / "halves.png").string())));
    settings.imagePath = (folder.path() / "halves.png").string();
    settings.blur = 0;
    EXPECT_EQ(pixelAt(BackgroundProvider::paint(settings, 200, 20), 95, 10).b, 0);
    settings.blur = 0.5;  // radius 200 × 0.5 × 0.05 = 5 pixels
    const QImage soft = BackgroundProvider::paint(settings, 200, 20);
    EXPECT_GT(pixelAt(soft, 95, 10).b, 40);
    EXPECT_LT(pixelAt(soft, 80, 10).b, 5);
    EXPECT_EQ(pixelAt(soft, 0, 0).a, 255);
}

TEST(BackgroundProvider, KeepsOneTextureUntilTheSettingsOrSizeChange) {
    QM_REQUIRE_GPU();
    BackgroundProvider provider(std::nullopt);
    BackgroundSettings settings = backgroundOf(BackgroundKind::color);
    auto first = provider.texture(settings, 32, 18);
    ASSERT_TRUE(first);
    EXPECT_EQ(provider.texture(settings, 32, 18), first);
    EXPECT_EQ(provider.paintCount(), 1);
    auto resized = provider.texture(settings, 34, 18);
    EXPECT_NE(resized, first);
    settings.blur = 0.2;
    EXPECT_NE(provider.texture(settings, 34, 18), resized);
    EXPECT_EQ(provider.paintCount(), 3);
    // A size that cannot be painted keeps the previous texture in use.
    EXPECT_EQ(provider.texture(settings, 0, 18), provider.texture(settings, 34, 18));

    const QImage back = readTexture(*provider.texture(settings, 34, 18));
    EXPECT_TRUE(near(pixelAt(back, 10, 10), pixelAt(BackgroundProvider::paint(settings, 34, 18), 10, 10), 1));
}

}  // namespace
}  // namespace qm
