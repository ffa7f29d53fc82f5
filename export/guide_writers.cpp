// The guide's three documents: a Markdown folder with one PNG per step, one HTML page with
// the screenshots inline, and a US Letter PDF.
#include <QBuffer>
#include <QByteArray>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "core/export/export_error.hpp"
#include "core/package/file_io.hpp"
#include "core/package/output_target.hpp"
#include "export/guide_exporter.hpp"
#include "render/sprite_painting.hpp"

namespace qm {

namespace {

QString qs(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Writes a file of a folder under construction; a failure names the file where it will stand.
void writePlainFile(const std::filesystem::path& path, const std::string& bytes, const std::filesystem::path& named) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) throw FileError("Could not write " + named.string() + ".");
}

// ---- PDF layout ----
// The page is US Letter in points; the writer's resolution is 72 dots per inch, so one unit
// of the painter is one point.
constexpr double pageWidth = 612;
constexpr double pageHeight = 792;
constexpr double margin = 54;
constexpr double columnLeft = 94;
constexpr double columnWidth = pageWidth - 108 - 40;  // 464
constexpr double pageLimit = pageHeight - margin;     // 738

// The PDF's resolution: the pages are laid out in points and drawn scaled to it. At 72 dots
// an inch Qt keeps the font's ligatures whatever the letter spacing.
constexpr int pdfResolution = 1200;

QFont pdfFont(double points, QFont::Weight weight) {
    QFont font = designFont(FontDesign::regular, points, weight);
    // Any letter spacing turns the font's ligatures off: a reader searching the PDF for
    // "field" then finds it, where the one "fi" glyph would be read as U+FB01. A fiftieth of
    // a point is not seen.
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.02);
    return font;
}

double wrappedHeight(const QFont& font, const QString& text) {
    const QFontMetricsF metrics(font);
    return metrics.boundingRect(QRectF(0, 0, columnWidth, 1e6), Qt::TextWordWrap, text).height();
}

class PdfPages {
public:
    PdfPages(QPdfWriter& writer, QPainter& painter) : writer_(writer), painter_(painter) {}

    double y = 0;

    // Moves to a new page when a block of height `height` would run past the page limit.
    void makeRoom(double height) {
        if (y + height > pageLimit) newPage();
    }
    void newPage() {
        writer_.newPage();
        y = margin;
    }
    double room() const { return pageLimit - y; }

    // Lays out wrapped text in the column from the cursor down, after making room for it.
    void textBlock(const QString& text, const QFont& font, const QColor& color, double spacingAfter) {
        const double b = wrappedHeight(font, text);
        makeRoom(b);
        painter_.setFont(font);
        painter_.setPen(color);
        painter_.drawText(QRectF(columnLeft, y, columnWidth, b + 1), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                          text);
        y += b + spacingAfter;
    }

private:
    QPdfWriter& writer_;
    QPainter& painter_;
};

// True for a folder this writer made earlier: nothing but guide.md and an images folder of
// step PNGs. Only such a folder is replaced; anything else at the path is left alone.
bool isEarlierGuide(const std::filesystem::path& folder) {
    std::error_code error;
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(folder, error))) return false;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name == "guide.md" && entry.is_regular_file(error) && !entry.is_symlink(error)) continue;
        if (name != "images" || entry.is_symlink(error) || !entry.is_directory(error)) return false;
        for (const auto& image : std::filesystem::directory_iterator(entry.path(), error)) {
            const std::string file = image.path().filename().string();
            if (!image.is_regular_file(error) || image.is_symlink(error) || file.rfind("step-", 0) != 0 ||
                image.path().extension() != ".png") {
                return false;
            }
        }
    }
    return !error;
}

const QColor darkGray = QColor::fromRgbF(1.0f / 3, 1.0f / 3, 1.0f / 3, 1.0f);

}  // namespace

std::optional<double> GuideExporter::pdfPictureHeight(double room, double rest, double full) {
    if (rest + full <= room) return full;
    const double shrunk = room - rest;
    if (shrunk >= full / 2) return shrunk;
    return std::nullopt;
}

std::string GuideExporter::escapeHTML(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string GuideExporter::accentText(RGBA accent) {
    auto component = [](double v) {
        if (!std::isfinite(v)) return 0;
        return static_cast<int>(std::clamp(std::trunc(v * 255), 0.0, 255.0));
    };
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", component(accent.r), component(accent.g), component(accent.b));
    return text;
}

std::string GuideExporter::screenshotFileName(std::int64_t number) {
    char name[32];
    std::snprintf(name, sizeof name, "step-%02lld.png", static_cast<long long>(number));
    return name;
}

std::filesystem::path GuideExporter::markdownFolder(const std::filesystem::path& destination) {
    std::filesystem::path folder = destination;
    if (folder.has_extension()) folder.replace_extension();
    return folder;
}

std::string GuideExporter::markdownText(const std::string& title, const std::string& intro,
                                        const std::vector<GuideStep>& steps) {
    std::string text = "# " + title + "\n\n";
    if (!intro.empty()) text += intro + "\n\n";
    for (const GuideStep& step : steps) {
        const std::string number = std::to_string(step.number);
        text += "## " + number + ". " + step.title + "\n\n";
        if (!step.narration.empty()) text += step.narration + "\n\n";
        // The picture's alternative text says what the step does, for readers who cannot see it.
        std::string alt = "Step " + number + ": " + step.title;
        for (std::size_t at = 0; (at = alt.find_first_of("[]\\", at)) != std::string::npos; at += 2) alt.insert(at, "\\");
        text += "![" + alt + "](images/" + screenshotFileName(step.number) + ")\n\n";
    }
    return text;
}

void GuideExporter::writeMarkdown(const std::string& title, const std::string& intro,
                                  const std::vector<GuideStep>& steps, const std::vector<QImage>& screenshots,
                                  const std::filesystem::path& destination) {
    const std::filesystem::path folder = markdownFolder(destination);
    std::error_code ignored;
    // The user confirmed replacing an earlier guide; a folder or file of anything else at the
    // same path is never replaced.
    if (std::filesystem::exists(std::filesystem::symlink_status(folder, ignored)) && !isEarlierGuide(folder)) {
        throw FileError(folder.string() + " already exists and is not a guide. Choose another name.");
    }
    // Built beside the earlier guide, which stays as it was until the new one is complete.
    writeOutputFolder(folder, [&](const std::filesystem::path& staged) {
        const std::filesystem::path images = staged / "images";
        std::error_code error;
        std::filesystem::create_directory(images, error);
        if (error) throw FileError("Could not create " + (folder / "images").string() + ": " + error.message() + ".");
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const std::optional<std::string> png = i < screenshots.size() ? pngData(screenshots[i]) : std::nullopt;
            if (!png) throw ExportError::writerFailed("Could not encode a screenshot.");
            const std::string name = screenshotFileName(steps[i].number);
            writePlainFile(images / name, *png, folder / "images" / name);
        }
        writePlainFile(staged / "guide.md", markdownText(title, intro, steps), folder / "guide.md");
    });
}

std::string GuideExporter::htmlPage(const std::string& title, const std::string& intro,
                                    const std::vector<GuideStep>& steps, const std::vector<QImage>& screenshots,
                                    RGBA accent) {
    const std::string escapedTitle = escapeHTML(title);
    std::string page;
    page += "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
            "content=\"width=device-width, initial-scale=1\">\n";
    page += "<title>" + escapedTitle + "</title><style>\n";
    page += ":root{--accent:" + accentText(accent) + ";--bg:#fff;--fg:#16181d;--muted:#5b6170;--card:#f5f6f8}\n";
    page += "@media (prefers-color-scheme:dark){:root{--bg:#111316;--fg:#eef0f3;--muted:#9aa1ad;--card:#1a1d22}}\n";
    page += "body{margin:0;background:var(--bg);color:var(--fg);font:16px/1.55 "
            "-apple-system,BlinkMacSystemFont,\"Segoe UI\",sans-serif}\n";
    page += "main{max-width:880px;margin:0 auto;padding:48px 20px 80px}h1{font-size:32px;margin:0 0 8px}\n";
    page += ".lede{color:var(--muted);margin:0 0 32px}.step{display:flex;gap:16px;margin:0 0 40px}\n";
    page += ".n{flex:none;width:32px;height:32px;border-radius:50%;background:var(--accent);color:#08130e;"
            "font-weight:700;\n";
    page += "display:flex;align-items:center;justify-content:center}.c{min-width:0;flex:1}h2{font-size:19px;"
            "margin:4px 0 6px}\n";
    page += "p{margin:0 0 12px;color:var(--muted)}img{width:100%;height:auto;border-radius:10px;border:1px solid "
            "rgba(127,127,127,.25)}\n";
    page += "</style></head><body><main><h1>" + escapedTitle + "</h1>\n";
    if (!intro.empty()) page += "<p class=\"lede\">" + escapeHTML(intro) + "</p>";
    page += "\n";
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const GuideStep& step = steps[i];
        const std::string number = std::to_string(step.number);
        const std::optional<std::string> png = i < screenshots.size() ? pngData(screenshots[i]) : std::nullopt;
        const QByteArray base64 =
            png ? QByteArray::fromRawData(png->data(), static_cast<qsizetype>(png->size())).toBase64() : QByteArray();
        page += "<section class=\"step\"><div class=\"n\">" + number + "</div><div class=\"c\"><h2>" +
                escapeHTML(step.title) + "</h2>\n";
        if (!step.narration.empty()) page += "<p>" + escapeHTML(step.narration) + "</p>";
        page += "\n";
        page += "<img alt=\"Step " + number + ": " + escapeHTML(step.title) + "\" src=\"data:image/png;base64," +
                std::string(base64.constData(), static_cast<std::size_t>(base64.size())) + "\"></div></section>\n";
    }
    page += "</main></body></html>";
    return page;
}

void GuideExporter::writeHTML(const std::string& title, const std::string& intro, const std::vector<GuideStep>& steps,
                              const std::vector<QImage>& screenshots, RGBA accent,
                              const std::filesystem::path& destination) {
    writeOutputFile(destination, htmlPage(title, intro, steps, screenshots, accent));
}

namespace {

// Draws the guide as US Letter pages into `device`.
void drawPDF(QIODevice& device, const std::string& title, const std::string& intro, const std::vector<GuideStep>& steps,
             const std::vector<QImage>& screenshots, RGBA accent) {
    QPdfWriter writer(&device);
    writer.setResolution(pdfResolution);
    writer.setPageSize(QPageSize(QSizeF(pageWidth, pageHeight), QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    writer.setTitle(qs(title));
    writer.setCreator(QStringLiteral("Quillmere"));
    QPainter painter;
    if (!painter.begin(&writer)) throw ExportError::writerFailed("Could not create the PDF.");
    painter.scale(pdfResolution / 72.0, pdfResolution / 72.0);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QColor accentFill = GuideExporter::accentColor(accent);

    painter.setFont(pdfFont(24, QFont::Bold));
    painter.setPen(Qt::black);
    painter.drawText(QPointF(margin, 78), qs(title));

    PdfPages pages(writer, painter);
    pages.y = 94;
    if (!intro.empty()) pages.textBlock(qs(intro), pdfFont(12, QFont::Normal), darkGray, 18);

    for (std::size_t i = 0; i < steps.size(); ++i) {
        const GuideStep& step = steps[i];
        const QImage& shot = i < screenshots.size() ? screenshots[i] : QImage();
        const double iw = shot.width(), ih = shot.height();
        const QFont titleFont = pdfFont(15, QFont::DemiBold), narrationFont = pdfFont(11, QFont::Normal);
        const double texts = wrappedHeight(titleFont, qs(step.title)) + 6 +
                             (step.narration.empty() ? 0 : wrappedHeight(narrationFont, qs(step.narration)) + 8);
        // The picture fills the column, at most 420 pt tall; near a page's end it may
        // shrink to finish the page rather than leave it half empty.
        const double full = std::min(420.0, ih * columnWidth / std::max(iw, 1.0));
        std::optional<double> dh = GuideExporter::pdfPictureHeight(pages.room(), texts + 28, full);
        if (!dh) {
            pages.newPage();
            dh = full;
        }

        painter.setPen(Qt::NoPen);
        painter.setBrush(accentFill);
        painter.drawEllipse(QRectF(margin, pages.y, 26, 26));
        const QFont numberFont = pdfFont(13, QFont::Bold);
        const QString number = QString::number(step.number);
        painter.setFont(numberFont);
        painter.setPen(QColor::fromRgbF(0.05f, 0.05f, 0.05f, 1.0f));
        painter.drawText(QPointF(67 - QFontMetricsF(numberFont).horizontalAdvance(number) / 2, pages.y + 18),
                         number);
        painter.setBrush(Qt::NoBrush);

        pages.textBlock(qs(step.title), titleFont, Qt::black, 6);
        if (!step.narration.empty()) pages.textBlock(qs(step.narration), narrationFont, darkGray, 8);

        const double dw = std::min(columnWidth, iw * *dh / std::max(ih, 1.0));
        const QRectF box(columnLeft, pages.y, dw, *dh);
        if (!shot.isNull()) painter.drawImage(box, shot);
        painter.setPen(QPen(QColor::fromRgbF(0.8f, 0.8f, 0.8f, 1.0f), 0.5));
        painter.drawRect(box);
        pages.y += *dh + 28;
    }
    if (!painter.end()) throw ExportError::writerFailed("Could not create the PDF.");
}

}  // namespace

void GuideExporter::writePDF(const std::string& title, const std::string& intro, const std::vector<GuideStep>& steps,
                             const std::vector<QImage>& screenshots, RGBA accent,
                             const std::filesystem::path& destination) {
    // The PDF is drawn in memory (the writer does not report failed writes, so a full disk
    // would leave a cut-off file) and then written like the other documents: into a private
    // temporary beside the destination and renamed, so a failed export leaves an earlier guide
    // at the destination as it was.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    drawPDF(buffer, title, intro, steps, screenshots, accent);
    const QByteArray& bytes = buffer.data();
    try {
        writeOutputFile(destination, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } catch (const FileError& error) {
        throw ExportError::writerFailed(error.what());
    }
}

}  // namespace qm
