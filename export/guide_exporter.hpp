#pragma once
// Step-by-step guides: one annotated screenshot of the screen recording per step, written as
// a Markdown folder, one self-contained HTML page or a paginated PDF.
#include <QColor>
#include <QImage>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/geometry.hpp"
#include "core/model/project.hpp"
#include "core/package/project_package.hpp"
#include "core/story/guide_steps.hpp"

namespace qm {

struct GuideExporter {
    enum class Format { markdown, html, pdf };
    static constexpr Format allFormats[] = {Format::markdown, Format::html, Format::pdf};

    struct Result {
        std::filesystem::path url;  // the Markdown folder, or the HTML or PDF file
        std::int64_t steps = 0;     // the number of steps asked for

        friend bool operator==(const Result&, const Result&) = default;
    };

    // One still frame of a video at a time in seconds, at the video's full size, or none when
    // no frame lies within 1/30 s of it. Must throw CancellationError when the work is cancelled.
    using FrameSource = std::function<std::optional<QImage>(const std::filesystem::path& video, double time)>;
    using Progress = std::function<void(double fraction)>;
    using CancelCheck = std::function<bool()>;

    // Takes a screenshot for every step, then writes the document. Nothing is written before
    // every screenshot exists. Throws the manifest's loading errors, ExportError (writerFailed)
    // and the file system's errors (FileError); CancellationError when `cancelled` answers
    // true before a step. `frames` defaults to reading the package's screen movie.
    static Result exportGuide(const Project& project, const ProjectPackage& package,
                              const std::vector<GuideStep>& steps, Format format,
                              const std::filesystem::path& destination, const Progress& progress = {},
                              const CancelCheck& cancelled = {}, const FrameSource& frames = {});

    // The frame reader used when no other is given: the movie's frame on screen at `time`.
    static std::optional<QImage> movieFrame(const std::filesystem::path& video, double time);

    // The step's frame cropped, reduced to at most 1600 px wide and marked (element
    // highlight, or click ring, then the numbered badge); none when the crop is empty.
    static std::optional<QImage> annotate(const QImage& frame, const GuideStep& step, Rect2 crop, RGBA accent);
    // An 800 × 450 light-gray picture standing in for a step without a frame.
    static QImage placeholderScreenshot();
    // The picture as PNG bytes; none when encoding fails.
    static std::optional<std::string> pngData(const QImage& image);

    // The writers. Markdown writes the folder named after the destination without its
    // extension; HTML and PDF write the destination itself.
    static void writeMarkdown(const std::string& title, const std::string& intro, const std::vector<GuideStep>& steps,
                              const std::vector<QImage>& screenshots, const std::filesystem::path& destination);
    static void writeHTML(const std::string& title, const std::string& intro, const std::vector<GuideStep>& steps,
                          const std::vector<QImage>& screenshots, RGBA accent, const std::filesystem::path& destination);
    static void writePDF(const std::string& title, const std::string& intro, const std::vector<GuideStep>& steps,
                         const std::vector<QImage>& screenshots, RGBA accent, const std::filesystem::path& destination);

    // The height of a step's picture on the PDF page where the step would start: its `full`
    // height when the step fits in the `room` left on the page, smaller to fill that room
    // when it keeps at least half of its height, or none when the step starts a new page.
    // `rest` is the height of the step's texts and the space after it.
    static std::optional<double> pdfPictureHeight(double room, double rest, double full);

    // The HTML page's text, as writeHTML stores it.
    static std::string htmlPage(const std::string& title, const std::string& intro, const std::vector<GuideStep>& steps,
                                const std::vector<QImage>& screenshots, RGBA accent);
    // The Markdown text, as writeMarkdown stores it in guide.md.
    static std::string markdownText(const std::string& title, const std::string& intro,
                                    const std::vector<GuideStep>& steps);
    // "&", "<", ">" and the double quote as character references; the apostrophe unchanged.
    static std::string escapeHTML(std::string_view text);
    // The accent colour the screenshots, the page and the PDF draw with: the brand colour,
    // opaque.
    static QColor accentColor(RGBA accent);
    // "#RRGGBB" from the colour's components, each truncated after scaling to 255.
    static std::string accentText(RGBA accent);
    // "step-07.png", "step-105.png".
    static std::string screenshotFileName(std::int64_t number);
    // The Markdown folder for a destination: the destination without its extension.
    static std::filesystem::path markdownFolder(const std::filesystem::path& destination);
};

std::string toString(GuideExporter::Format format);
// Accepts exactly "markdown", "html" and "pdf".
std::optional<GuideExporter::Format> guideFormatFromString(std::string_view text);
// "Markdown", "Web page", "PDF".
std::string guideFormatTitle(GuideExporter::Format format);
// "md", "html", "pdf".
std::string guideFormatFileExtension(GuideExporter::Format format);

}  // namespace qm
