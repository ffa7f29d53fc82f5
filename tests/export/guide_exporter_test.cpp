#include "export/guide_exporter.hpp"

#include <gtest/gtest.h>

#include <zlib.h>

#include <QImage>
#include <QPainter>

#include <fstream>
#include <optional>
#include <regex>

#include "core/export/export_error.hpp"
#include "core/package/file_io.hpp"
#include "core/model/cancellation.hpp"
#include "support/export_test_support.hpp"
#include "support/file_size_limit.hpp"

namespace qm {
namespace {

using testing::TempFolder;
using testing::pixelAt;

GuideStep step(std::int64_t number, double time, std::string title, std::string narration = {}) {
    GuideStep s;
    s.number = number;
    s.sourceTime = time;
    s.title = std::move(title);
    s.narration = std::move(narration);
    return s;
}

// A frame in one flat colour, so every mark drawn on it stands out.
QImage flatFrame(int width, int height, QColor color = QColor(40, 40, 40)) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

const RGBA green{0.2, 0.8, 0.5, 1.0};

int pdfPageCount(const std::filesystem::path& pdf) {
    const std::string bytes = readWholeFile(pdf);
    const std::regex page(R"(/Type\s*/Page[^s])");
    return static_cast<int>(std::distance(std::sregex_iterator(bytes.begin(), bytes.end(), page), std::sregex_iterator()));
}

TEST(GuideFormatTest, StoredNamesTitlesAndExtensions) {
    struct Case {
        GuideExporter::Format format;
        const char* raw;
        const char* title;
        const char* extension;
    };
    for (const Case& c : {Case{GuideExporter::Format::markdown, "markdown", "Markdown", "md"},
                          Case{GuideExporter::Format::html, "html", "Web page", "html"},
                          Case{GuideExporter::Format::pdf, "pdf", "PDF", "pdf"}}) {
        EXPECT_EQ(toString(c.format), c.raw);
        EXPECT_EQ(guideFormatFromString(c.raw), c.format);
        EXPECT_EQ(guideFormatTitle(c.format), c.title);
        EXPECT_EQ(guideFormatFileExtension(c.format), c.extension);
    }
    for (const char* other : {"md", "Markdown", "HTML", "", "pdf "}) EXPECT_FALSE(guideFormatFromString(other)) << other;
}

TEST(GuideAnnotateTest, ScalesToAtMost1600WideAndNeverEnlarges) {
    struct Case {
        int width, height;
        Rect2 crop;
        int expectedWidth, expectedHeight;
    };
    for (const Case& c : {Case{2880, 1800, Rect2::unit, 1600, 1000}, Case{1280, 720, Rect2::unit, 1280, 720},
                          Case{1600, 1000, Rect2{0.25, 0.25, 0.5, 0.5}, 800, 500},
                          // A crop reaching past the frame keeps only what lies inside it.
                          Case{1000, 1000, Rect2{0.5, 0.5, 1.0, 1.0}, 500, 500}}) {
        const auto shot = GuideExporter::annotate(flatFrame(c.width, c.height), step(1, 0, "x"), c.crop, green);
        ASSERT_TRUE(shot);
        EXPECT_EQ(shot->width(), c.expectedWidth);
        EXPECT_EQ(shot->height(), c.expectedHeight);
    }
    // An empty crop or one wholly outside the frame gives nothing.
    for (Rect2 crop : {Rect2{0, 0, 0, 1}, Rect2{1.5, 0, 0.5, 0.5}}) {
        EXPECT_FALSE(GuideExporter::annotate(flatFrame(100, 100), step(1, 0, "x"), crop, green));
    }
}

TEST(GuideAnnotateTest, ClickRingAndBadgeSitWhereTheClickWasInTheCrop) {
    GuideStep s = step(3, 1, "Click");
    s.point = Point2{0.5, 0.5};
    const auto shot = GuideExporter::annotate(flatFrame(1600, 1000), s, Rect2{0.25, 0.25, 0.5, 0.5}, green);
    ASSERT_TRUE(shot);
    ASSERT_EQ(shot->size(), QSize(800, 500));
    // Ring of radius 0.022 × 800 = 17.6 around (400, 250), stroked 3 px in the accent.
    const auto ring = pixelAt(*shot, 418, 250);
    EXPECT_GT(ring.g, 150);
    EXPECT_LT(ring.r, 100);
    // Inside the ring, right of the badge, the frame is untouched.
    EXPECT_EQ(pixelAt(*shot, 405, 255), (testing::Pixel{40, 40, 40, 255}));
    // Badge (26 px: its minimum) centred 0.7 r up and left of the click: white rim, accent inside.
    const double c = 0.7 * 17.6;
    const auto rim = pixelAt(*shot, static_cast<int>(400 - c), static_cast<int>(250 - c - 12));
    EXPECT_GT(rim.r, 200);
    EXPECT_GT(rim.b, 200);
    // Far away nothing was drawn.
    EXPECT_EQ(pixelAt(*shot, 100, 400), (testing::Pixel{40, 40, 40, 255}));
}

TEST(GuideAnnotateTest, ElementHighlightWinsOverTheClickAndNoMarkLeavesTheFrame) {
    GuideStep both = step(1, 0, "Click");
    both.point = Point2{0.8, 0.8};
    both.element = Rect2{0.25, 0.25, 0.5, 0.5};
    const auto shot = GuideExporter::annotate(flatFrame(1000, 1000), both, Rect2::unit, green);
    ASSERT_TRUE(shot);
    // The rectangle (grown by 2 lw = 7 px) is stroked; the click ring is not.
    EXPECT_GT(pixelAt(*shot, 500, 243).g, 150);
    EXPECT_EQ(pixelAt(*shot, 800 + 22, 800), (testing::Pixel{40, 40, 40, 255}));

    const auto plain = GuideExporter::annotate(flatFrame(300, 200), step(1, 0, "Press"), Rect2::unit, green);
    ASSERT_TRUE(plain);
    for (int y = 0; y < 200; y += 10)
        for (int x = 0; x < 300; x += 10) ASSERT_EQ(pixelAt(*plain, x, y), (testing::Pixel{40, 40, 40, 255}));
}

TEST(GuideAnnotateTest, ABadgeAtAnEdgeOfThePictureIsWhole) {
    // The badge sits on the top-left corner of the control's grown frame (7 px out); for
    // controls at the picture's edges it is pushed inside, so its 26 px disc and shadow fit.
    for (const Rect2& element : {Rect2{0.0, 0.4, 0.05, 0.04}, Rect2{0.4, 0.0, 0.05, 0.04}, Rect2{0.0, 0.0, 0.1, 0.1},
                                 Rect2{0.995, 0.5, 0.005, 0.04}}) {
        GuideStep s = step(1, 0, "Click");
        s.element = element;
        const auto shot = GuideExporter::annotate(flatFrame(800, 500), s, Rect2::unit, green);
        ASSERT_TRUE(shot);
        const int x = std::clamp(static_cast<int>(std::lround(element.x * 800 - 7)), 17, 800 - 17);
        const int y = std::clamp(static_cast<int>(std::lround(element.y * 500 - 7)), 17, 500 - 17);
        // Beside the digit, inside the accent disc.
        const auto inside = pixelAt(*shot, x + 7, y);
        EXPECT_GT(inside.g, 150) << element.x << "," << element.y << ": " << int(inside.r) << " " << int(inside.g);
        EXPECT_LT(inside.r, 100) << element.x << "," << element.y;
        // The white rim's outer side, 12 px from the centre, is inside the picture.
        for (const auto& [dx, dy] : {std::pair{-12, 0}, {12, 0}, {0, -12}, {0, 12}}) {
            const auto rim = pixelAt(*shot, x + dx, y + dy);
            EXPECT_TRUE(rim.r > 200 && rim.b > 200) << element.x << "," << element.y << " rim at " << dx << "," << dy;
        }
    }
}

TEST(GuideAnnotateTest, AShortcutStepShowsItsKeysOnThePicture) {
    GuideStep s = step(4, 0, "Press Ctrl+S");
    s.shortcut = "Ctrl+S";
    const auto shot = GuideExporter::annotate(flatFrame(800, 500), s, Rect2::unit, green);
    ASSERT_TRUE(shot);
    // A dark pill across the bottom middle with white key text, and its badge in the accent.
    int white = 0, dark = 0, accent = 0;
    for (int y = 380; y < 500; ++y) {
        for (int x = 300; x < 500; ++x) {
            const auto px = pixelAt(*shot, x, y);
            white += px.r > 220 && px.g > 220 && px.b > 220;
            dark += px.r < 30 && px.g < 30 && px.b < 30;
        }
    }
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 800; ++x) accent += pixelAt(*shot, x, y).g > 150 && pixelAt(*shot, x, y).r < 100;
    EXPECT_GT(white, 40) << "the keys are written";
    EXPECT_GT(dark, 1000) << "on a dark pill";
    EXPECT_GT(accent, 100) << "with the step's badge";
    // The top of the picture is untouched.
    EXPECT_EQ(pixelAt(*shot, 400, 100), (testing::Pixel{40, 40, 40, 255}));
}

TEST(GuideTextTest, EscapingAccentAndFileNames) {
    EXPECT_EQ(GuideExporter::escapeHTML("a<b & \"c\" 'd'>"), "a&lt;b &amp; &quot;c&quot; 'd'&gt;");
    EXPECT_EQ(GuideExporter::escapeHTML("&lt;"), "&amp;lt;");
    EXPECT_EQ(GuideExporter::accentText(green), "#33CC7F");
    EXPECT_EQ(GuideExporter::accentText(RGBA{1, 1, 1, 0.2}), "#FFFFFF");
    EXPECT_EQ(GuideExporter::screenshotFileName(7), "step-07.png");
    EXPECT_EQ(GuideExporter::screenshotFileName(12), "step-12.png");
    EXPECT_EQ(GuideExporter::screenshotFileName(105), "step-105.png");
    EXPECT_EQ(GuideExporter::markdownFolder("/x/Demo guide.md"), "/x/Demo guide");
    EXPECT_EQ(GuideExporter::markdownFolder("/x/Demo guide"), "/x/Demo guide");
}

TEST(GuideTextTest, MarkdownHasTitleIntroStepsAndImageLines) {
    EXPECT_EQ(GuideExporter::markdownText("Demo", "Hello", {step(1, 0, "Open <it> & \"go\"", "Say it")}),
              "# Demo\n\nHello\n\n## 1. Open <it> & \"go\"\n\nSay it\n\n![Step 1: Open <it> & \"go\"](images/step-01.png)\n\n");
    // The alternative text names the step; brackets and backslashes in it cannot end it early.
    EXPECT_NE(GuideExporter::markdownText("Demo", "", {step(2, 0, "Click \u201C[x] a\\b\u201D")})
                  .find("![Step 2: Click \u201C\\[x\\] a\\\\b\u201D](images/step-02.png)"),
              std::string::npos);
    EXPECT_EQ(GuideExporter::markdownText("Demo", "", {}), "# Demo\n\n");
}

TEST(GuideTextTest, HtmlPageLinesAndSections) {
    const std::string empty = GuideExporter::htmlPage("A & B", "", {}, {}, green);
    EXPECT_NE(empty.find("<title>A &amp; B</title><style>\n"), std::string::npos);
    EXPECT_NE(empty.find(":root{--accent:#33CC7F;"), std::string::npos);
    // The lede line is empty, there is no section, and the page ends without a line feed.
    EXPECT_NE(empty.find("<h1>A &amp; B</h1>\n\n</main></body></html>"), std::string::npos);
    EXPECT_EQ(empty.find("<section"), std::string::npos);
    EXPECT_EQ(std::count(empty.begin(), empty.end(), '\n'), 12);

    const std::string page =
        GuideExporter::htmlPage("T", "Intro", {step(7, 0, "Click \"Save\" <now>", "It's done")},
                                {flatFrame(4, 2)}, green);
    EXPECT_NE(page.find("<p class=\"lede\">Intro</p>\n"), std::string::npos);
    EXPECT_NE(page.find("<section class=\"step\"><div class=\"n\">7</div><div class=\"c\"><h2>Click &quot;Save&quot; "
                        "&lt;now&gt;</h2>\n<p>It's done</p>\n<img alt=\"Step 7: Click &quot;Save&quot; &lt;now&gt;\" src=\"data:image/png;base64,iVBOR"),
              std::string::npos);
    EXPECT_NE(page.find("\"></div></section>\n</main></body></html>"), std::string::npos);
    // A screenshot that cannot be encoded gives an empty data URL and the page goes on.
    const std::string broken = GuideExporter::htmlPage("T", "", {step(1, 0, "x")}, {QImage()}, green);
    EXPECT_NE(broken.find("src=\"data:image/png;base64,\"></div></section>"), std::string::npos);
}

class GuideExportTest : public ::testing::Test {
protected:
    TempFolder folder;
    ProjectPackage package{testing::copyOfFixture(folder.path())};
    Project project = package.loadProject();
};

TEST_F(GuideExportTest, TakesOneFrameAStepJustBeforeItAndPlaceholdersForMissingFrames) {
    std::vector<double> asked;
    const GuideExporter::FrameSource frames = [&](const std::filesystem::path&, double t) -> std::optional<QImage> {
        asked.push_back(t);
        if (t > 1.5) return std::nullopt;  // past the end of the movie
        return flatFrame(320, 200);
    };
    std::vector<double> progress;
    const auto to = folder.path() / "guide.md";
    const auto result = GuideExporter::exportGuide(project, package, {step(1, 0.1, "a"), step(2, 1.0, "b"), step(3, 9.0, "c")},
                                                   GuideExporter::Format::markdown, to,
                                                   [&](double f) { progress.push_back(f); }, {}, frames);
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_DOUBLE_EQ(asked[0], 0.0);
    EXPECT_DOUBLE_EQ(asked[1], 0.85);
    EXPECT_EQ(result.url, folder.path() / "guide");
    EXPECT_EQ(result.steps, 3);
    ASSERT_EQ(progress.size(), 4u);
    EXPECT_DOUBLE_EQ(progress[0], 0.8 / 3);
    EXPECT_DOUBLE_EQ(progress[2], 0.8);
    EXPECT_DOUBLE_EQ(progress[3], 1.0);
    QImage placeholder(QString::fromStdString((result.url / "images" / "step-03.png").string()));
    ASSERT_EQ(placeholder.size(), QSize(800, 450));
    EXPECT_EQ(placeholder.pixel(400, 225), qRgb(230, 230, 230));
    EXPECT_EQ(QImage(QString::fromStdString((result.url / "images" / "step-01.png").string())).size(), QSize(320, 200));
}

TEST_F(GuideExportTest, NoStepsWritesTitleOnlyAndReportsOnce) {
    project.publishing.title = "How to";
    project.publishing.summary = "Short intro";
    std::vector<double> progress;
    const auto result = GuideExporter::exportGuide(project, package, {}, GuideExporter::Format::markdown,
                                                   folder.path() / "g.md", [&](double f) { progress.push_back(f); });
    EXPECT_EQ(progress, std::vector<double>{1.0});
    EXPECT_EQ(result.steps, 0);
    EXPECT_EQ(readWholeFile(result.url / "guide.md"), "# How to\n\nShort intro\n\n");
    EXPECT_TRUE(std::filesystem::is_directory(result.url / "images"));
    EXPECT_TRUE(std::filesystem::is_empty(result.url / "images"));

    const auto pdf = folder.path() / "g.pdf";
    GuideExporter::exportGuide(project, package, {}, GuideExporter::Format::pdf, pdf);
    EXPECT_EQ(pdfPageCount(pdf), 1);
}

// The text as a PDF reader extracts it: every character of the fonts' ToUnicode maps.
std::string pdfTextMaps(const std::filesystem::path& pdf) {
    const std::string bytes = readWholeFile(pdf);
    std::string maps;
    for (std::size_t at = bytes.find("stream"); at != std::string::npos; at = bytes.find("stream", at + 6)) {
        if (at > 0 && bytes[at - 1] == 'd') continue;  // "endstream"
        std::size_t begin = at + 6;
        if (begin < bytes.size() && bytes[begin] == '\r') ++begin;
        if (begin < bytes.size() && bytes[begin] == '\n') ++begin;
        const std::size_t end = bytes.find("endstream", begin);
        if (end == std::string::npos) break;
        // Compressed or stored as it is.
        std::string plain(1u << 20, '\0');
        uLongf size = plain.size();
        if (::uncompress(reinterpret_cast<Bytef*>(plain.data()), &size, reinterpret_cast<const Bytef*>(bytes.data() + begin),
                         end - begin) == Z_OK)
            plain.resize(size);
        else
            plain = bytes.substr(begin, end - begin);
        if (plain.find("beginbfrange") != std::string::npos || plain.find("beginbfchar") != std::string::npos) maps += plain;
    }
    return maps;
}

// A reader finds "field" and "office" in the PDF as typed: no ligature glyph stands for "fi"
// or "ffi", which searches and copied text would read as U+FB01 and U+FB03.
TEST_F(GuideExportTest, ThePdfsTextCanBeSearched) {
    project.name = "Fill the office field";
    const auto pdf = folder.path() / "search.pdf";
    GuideExporter::exportGuide(project, package, {step(1, 0.3, "Click the text field", "Type an office name")},
                               GuideExporter::Format::pdf, pdf);
    const std::string maps = pdfTextMaps(pdf);
    ASSERT_FALSE(maps.empty()) << "no text maps in the PDF";
    for (const char* ligature : {"<FB00>", "<FB01>", "<FB02>", "<FB03>", "<FB04>"})
        EXPECT_EQ(maps.find(ligature), std::string::npos) << ligature;
    EXPECT_NE(maps.find("<0066>"), std::string::npos) << "an f of its own";
}

TEST_F(GuideExportTest, ReadsTheRecordedScreenAndPaginatesThePdf) {
    std::vector<GuideStep> steps;
    for (int i = 1; i <= 5; ++i) steps.push_back(step(i, 0.3 * i, "Step " + std::to_string(i), "Narration"));
    const auto md = GuideExporter::exportGuide(project, package, steps, GuideExporter::Format::markdown,
                                               folder.path() / "real.md");
    // The fixture's screen is 320 × 200: every step got a real frame, not the placeholder.
    for (int i = 1; i <= 5; ++i) {
        QImage shot(QString::fromStdString((md.url / "images" / GuideExporter::screenshotFileName(i)).string()));
        EXPECT_EQ(shot.size(), QSize(320, 200)) << i;
    }
    const auto pdf = folder.path() / "real.pdf";
    GuideExporter::exportGuide(project, package, steps, GuideExporter::Format::pdf, pdf);
    // A 464 × 290 screenshot with its title and narration takes about 370 pt: the second step
    // of a page fits only with its picture shrunk (to about 200 pt, more than half), which
    // fills the page instead of leaving it half empty: pages 1+2, 3+4, 5.
    EXPECT_EQ(pdfPageCount(pdf), 3);
    const auto html = folder.path() / "real.html";
    GuideExporter::exportGuide(project, package, steps, GuideExporter::Format::html, html);
    const std::string page = readWholeFile(html);
    EXPECT_EQ(std::count(page.begin(), page.end(), '\n'), 12 + 3 * 5);
}

// A step near the end of a PDF page: whole when it fits, its picture shrunk to fill the page
// when that keeps at least half of it, else on the next page.
TEST(GuidePdfLayout, APictureShrinksToFinishAPageOrMovesOn) {
    struct Case {
        double room, rest, full;
        std::optional<double> height;
    };
    const Case cases[] = {
        {600, 80, 290, 290},          // fits whole
        {370, 80, 290, 290},          // fits exactly
        {300, 80, 290, 220},          // shrunk to the room left
        {225, 80, 290, 145},          // shrunk to exactly half
        {224, 80, 290, std::nullopt},  // less than half: next page
        {60, 80, 290, std::nullopt},   // not even the texts fit
    };
    for (const Case& c : cases) {
        const auto height = GuideExporter::pdfPictureHeight(c.room, c.rest, c.full);
        ASSERT_EQ(height.has_value(), c.height.has_value()) << c.room;
        if (height) {
            EXPECT_DOUBLE_EQ(*height, *c.height) << c.room;
        }
    }
}

TEST_F(GuideExportTest, FailuresSayWhyAndWriteNothing) {
    // No screen track.
    RecordingManifest manifest = package.loadManifest();
    manifest.tracks.screen.reset();
    package.saveManifest(manifest);
    try {
        GuideExporter::exportGuide(project, package, {step(1, 0, "a")}, GuideExporter::Format::html,
                                   folder.path() / "x.html");
        FAIL() << "expected an error";
    } catch (const ExportError& error) {
        EXPECT_STREQ(error.what(), "Export failed: This project has no screen recording.");
    }
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "x.html"));

    // Cancelled before the first step.
    EXPECT_THROW(GuideExporter::exportGuide(project, package, {step(1, 0, "a")}, GuideExporter::Format::pdf,
                                            folder.path() / "y.pdf", {}, [] { return true; }),
                 std::exception);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "y.pdf"));

    // A screenshot Markdown cannot encode.
    try {
        GuideExporter::writeMarkdown("T", "", {step(1, 0, "a")}, {QImage()}, folder.path() / "z.md");
        FAIL() << "expected an error";
    } catch (const ExportError& error) {
        EXPECT_EQ(error.message(), "Could not encode a screenshot.");
    }
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "z" / "guide.md"));

    // An earlier guide at the Markdown folder is replaced; a folder holding anything else is not.
    const auto guideMd = folder.path() / "again.md";
    GuideExporter::writeMarkdown("Old", "", {step(1, 0, "a"), step(2, 0, "b")}, {flatFrame(4, 4), flatFrame(4, 4)}, guideMd);
    GuideExporter::writeMarkdown("New", "", {step(1, 0, "a")}, {flatFrame(4, 4)}, guideMd);
    EXPECT_EQ(readWholeFile(folder.path() / "again" / "guide.md").substr(0, 6), "# New\n");
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "again" / "images" / "step-02.png"));
    const auto documents = folder.path() / "Documents";
    std::filesystem::create_directories(documents);
    writeFileAtomically(documents / "thesis.txt", "years of work");
    EXPECT_THROW(GuideExporter::writeMarkdown("T", "", {}, {}, documents), FileError);
    EXPECT_EQ(readWholeFile(documents / "thesis.txt"), "years of work");

    // A PDF that cannot be created leaves an earlier file as it was.
    const auto blocked = folder.path() / "no-such-folder" / "g.pdf";
    EXPECT_THROW(GuideExporter::writePDF("T", "", {}, {}, green, blocked), ExportError);
}

// A PDF cut short by a full disk is an error that says so, and an earlier guide stays whole.
TEST(GuidePdfWrite, AFullDiskIsAnErrorAndKeepsTheEarlierGuide) {
    TempFolder folder;
    const auto pdf = folder.path() / "guide.pdf";
    writeFileAtomically(pdf, "earlier guide");
    // A picture of noise, which no compression makes small.
    QImage noise(640, 400, QImage::Format_RGB32);
    std::uint32_t state = 1;
    for (int y = 0; y < noise.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(noise.scanLine(y));
        for (int x = 0; x < noise.width(); ++x) row[x] = 0xff000000u | ((state = state * 1664525u + 1013904223u) >> 8);
    }
    std::optional<std::string> message;
    try {
        testing::FileSizeLimit limit(64 * 1024);
        GuideExporter::writePDF("T", "", {step(1, 0, "a"), step(2, 0, "b")}, {noise, noise}, green, pdf);
    } catch (const ExportError& error) {
        message = error.message();
    }
    ASSERT_TRUE(message) << "a cut-off PDF was reported as written";
    EXPECT_EQ(message->rfind("Cannot write \"" + pdf.string() + "\": ", 0), 0u) << *message;
    EXPECT_EQ(readWholeFile(pdf), "earlier guide");
    EXPECT_EQ(testing::strayFiles(folder.path(), {"guide.pdf"}), 0);

    // With room, the same guide is written whole.
    GuideExporter::writePDF("T", "", {step(1, 0, "a"), step(2, 0, "b")}, {noise, noise}, green, pdf);
    const std::string whole = readWholeFile(pdf);
    EXPECT_GT(whole.size(), 64u * 1024);
    EXPECT_NE(whole.find("%%EOF", whole.size() - 8), std::string::npos);
}

}  // namespace
}  // namespace qm
