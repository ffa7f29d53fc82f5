#include "export/guide_exporter.hpp"

#include <QBuffer>
#include <QByteArray>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "core/export/export_error.hpp"
#include "core/package/output_target.hpp"
#include "platform/media/sequential_frame_reader.hpp"
#include "core/model/cancellation.hpp"
#include "render/sprite_painting.hpp"

namespace qm {

namespace {

// How far before a step's moment its screenshot is taken, so the click has not yet changed
// the screen.
constexpr double leadTime = 0.15;
constexpr int maxScreenshotWidth = 1600;


QImage imageFromPixels(const PixelBuffer& pixels) {
    // The reader's BGRA bytes with premultiplied alpha are exactly Qt's premultiplied ARGB32
    // on a little-endian machine; copy so the picture outlives the reader's buffer.
    QImage view(pixels.bytes.data(), pixels.width, pixels.height, static_cast<qsizetype>(pixels.bytesPerRow),
                QImage::Format_ARGB32_Premultiplied);
    return view.copy();
}

// The crop in whole pixels, grown outwards and cut to the frame.
QRect cropRect(QSize frame, Rect2 crop) {
    const double left = std::floor(crop.x * frame.width());
    const double top = std::floor(crop.y * frame.height());
    const double right = std::ceil((crop.x + crop.width) * frame.width());
    const double bottom = std::ceil((crop.y + crop.height) * frame.height());
    if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right) || !std::isfinite(bottom)) return {};
    if (crop.width <= 0 || crop.height <= 0) return {};
    const int l = static_cast<int>(std::clamp(left, 0.0, static_cast<double>(frame.width())));
    const int t = static_cast<int>(std::clamp(top, 0.0, static_cast<double>(frame.height())));
    const int r = static_cast<int>(std::clamp(right, 0.0, static_cast<double>(frame.width())));
    const int b = static_cast<int>(std::clamp(bottom, 0.0, static_cast<double>(frame.height())));
    if (r <= l || b <= t) return {};
    return QRect(l, t, r - l, b - t);
}

void drawBadge(QImage& image, QPointF centre, std::int64_t number, double width, QColor accent) {
    const double d = std::max(0.026 * width, 26.0);
    // The whole badge and its shadow stay inside the picture, however close to an edge the
    // marked control sits.
    const double margin = d / 2 + 4;
    if (image.width() > 2 * margin) centre.setX(std::clamp(centre.x(), margin, image.width() - margin));
    if (image.height() > 2 * margin) centre.setY(std::clamp(centre.y(), margin, image.height() - margin));
    const QRectF disc(centre.x() - d / 2, centre.y() - d / 2, d, d);
    paintWithShadow(image, QPointF(0, 2), 6, 0.4, [&](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(disc);
    });
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    const double inset = 0.07 * d;
    p.drawEllipse(disc.adjusted(inset, inset, -inset, -inset));
    const QFont font = designFont(FontDesign::rounded, 0.52 * d, QFont::ExtraBold);
    const QFontMetricsF metrics(font);
    const QString text = QString::number(number);
    const double textWidth = metrics.horizontalAdvance(text);
    const double baseline = centre.y() + (metrics.ascent() - metrics.descent()) / 2;
    p.setFont(font);
    p.setPen(QColor::fromRgbF(0.05f, 0.05f, 0.05f, 1.0f));
    p.drawText(QPointF(centre.x() - textWidth / 2, baseline), text);
}

// A shortcut step's keys on a dark pill near the bottom of the picture, with its badge.
void drawShortcut(QImage& image, const QString& keys, std::int64_t number, QColor accent) {
    const double w = image.width(), h = image.height();
    const QFont font = designFont(FontDesign::rounded, std::max(0.022 * w, 16.0), QFont::Bold);
    const QFontMetricsF metrics(font);
    const double padX = metrics.height() * 0.7, height = metrics.height() * 1.7;
    const double width = std::min(metrics.horizontalAdvance(keys) + 2 * padX, w - 16);
    const QRectF pill((w - width) / 2, std::max(8.0, h - height - 0.06 * h), width, height);
    paintWithShadow(image, QPointF(0, 2), 8, 0.4, [&](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(20, 20, 22, 235));
        p.drawRoundedRect(pill, height / 2, height / 2);
    });
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(pill.adjusted(padX, 0, -padX, 0), Qt::AlignCenter,
                   metrics.elidedText(keys, Qt::ElideRight, pill.width() - 2 * padX));
    }
    drawBadge(image, pill.topLeft() + QPointF(height / 2, 0), number, w, accent);
}

}  // namespace

QColor GuideExporter::accentColor(RGBA accent) {
    auto unit = [](double v) { return static_cast<float>(std::clamp(std::isfinite(v) ? v : 0.0, 0.0, 1.0)); };
    return QColor::fromRgbF(unit(accent.r), unit(accent.g), unit(accent.b), 1.0f);
}

std::string toString(GuideExporter::Format format) {
    switch (format) {
    case GuideExporter::Format::markdown: return "markdown";
    case GuideExporter::Format::html: return "html";
    case GuideExporter::Format::pdf: return "pdf";
    }
    return "markdown";
}

std::optional<GuideExporter::Format> guideFormatFromString(std::string_view text) {
    for (auto format : GuideExporter::allFormats) {
        if (toString(format) == text) return format;
    }
    return std::nullopt;
}

std::string guideFormatTitle(GuideExporter::Format format) {
    switch (format) {
    case GuideExporter::Format::markdown: return "Markdown";
    case GuideExporter::Format::html: return "Web page";
    case GuideExporter::Format::pdf: return "PDF";
    }
    return "Markdown";
}

std::string guideFormatFileExtension(GuideExporter::Format format) {
    switch (format) {
    case GuideExporter::Format::markdown: return "md";
    case GuideExporter::Format::html: return "html";
    case GuideExporter::Format::pdf: return "pdf";
    }
    return "md";
}

std::optional<QImage> GuideExporter::movieFrame(const std::filesystem::path& video, double time) {
    if (!std::isfinite(time)) return std::nullopt;
    try {
        SequentialFrameReader reader(video);
        // A frame's length past the end still shows the last frame.
        if (time > reader.duration() + 1.0 / 30.0) return std::nullopt;
        // A hair later than the time, so that a frame stamped exactly at it is the one shown.
        const auto frame = reader.frameAtOrBefore(time + 1e-6);
        if (frame && frame->pixels) return imageFromPixels(*frame->pixels);
    } catch (const std::exception&) {
        // A movie that cannot be read or decoded gives no screenshot.
    }
    return std::nullopt;
}

std::optional<QImage> GuideExporter::annotate(const QImage& frame, const GuideStep& step, Rect2 crop, RGBA accent) {
    if (frame.isNull()) return std::nullopt;
    const QRect cut = cropRect(frame.size(), crop);
    if (cut.isEmpty()) return std::nullopt;
    const double scale = std::min(static_cast<double>(maxScreenshotWidth) / cut.width(), 1.0);
    const int w = static_cast<int>(cut.width() * scale);
    const int h = static_cast<int>(cut.height() * scale);
    QImage image = clearBitmap(w, h);
    if (image.isNull()) return std::nullopt;
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(0, 0, w, h), frame, QRectF(cut));
    }

    const QColor color = accentColor(accent);
    const double lw = std::max(0.0035 * w, 3.0);
    const double cx0 = crop.x, cy0 = crop.y, cw = crop.width, ch = crop.height;
    std::optional<QPointF> badgeCentre;
    if (step.element) {
        const Rect2& e = *step.element;
        const double x1 = (e.x - cx0) / cw * w, x2 = (e.x + e.width - cx0) / cw * w;
        const double y1 = (e.y - cy0) / ch * h, y2 = (e.y + e.height - cy0) / ch * h;
        QRectF box(QPointF(std::min(x1, x2), std::min(y1, y2)), QPointF(std::max(x1, x2), std::max(y1, y2)));
        box.adjust(-2 * lw, -2 * lw, 2 * lw, 2 * lw);
        paintWithShadow(image, QPointF(0, 0), 2 * lw, 0.35, [&](QPainter& p) {
            p.setPen(QPen(color, lw));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(box, 2.5 * lw, 2.5 * lw);
        });
        badgeCentre = box.topLeft();
    } else if (step.point) {
        const QPointF centre((step.point->x - cx0) / cw * w, (step.point->y - cy0) / ch * h);
        const double r = 0.022 * w;
        paintWithShadow(image, QPointF(0, 0), 2 * lw, 0.35, [&](QPainter& p) {
            p.setPen(QPen(color, lw));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(centre, r, r);
        });
        badgeCentre = centre - QPointF(0.7 * r, 0.7 * r);
    }
    if (badgeCentre) {
        drawBadge(image, *badgeCentre, step.number, w, color);
    } else if (step.shortcut) {
        drawShortcut(image, QString::fromStdString(*step.shortcut), step.number, color);
    }
    return image;
}

QImage GuideExporter::placeholderScreenshot() {
    QImage image(800, 450, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor::fromRgbF(0.9f, 0.9f, 0.9f, 1.0f));
    return image;
}

std::optional<std::string> GuideExporter::pngData(const QImage& image) {
    if (image.isNull()) return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) return std::nullopt;
    if (!image.save(&buffer, "PNG")) return std::nullopt;
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

GuideExporter::Result GuideExporter::exportGuide(const Project& project, const ProjectPackage& package,
                                                 const std::vector<GuideStep>& steps, Format format,
                                                 const std::filesystem::path& destination, const Progress& progress,
                                                 const CancelCheck& cancelled, const FrameSource& frames) {
    // Checked before any work: never into the package itself, never to no name at all.
    if (format == Format::markdown) {
        checkOutputTarget(markdownFolder(destination), {package.url}, OutputKind::folder);
    } else {
        checkOutputTarget(destination, {package.url});
    }
    const RecordingManifest manifest = package.loadManifest();
    if (!manifest.tracks.screen) throw ExportError::writerFailed("This project has no screen recording.");
    // A track name that is not a plain file name cannot be read; its steps get placeholders.
    const std::optional<std::filesystem::path> video = package.trackURL(manifest.tracks.screen->file);
    const FrameSource& source = frames ? frames : FrameSource(&GuideExporter::movieFrame);

    const Rect2 crop = project.look.crop;
    const RGBA accent = project.brand.color;
    std::vector<QImage> screenshots;
    screenshots.reserve(steps.size());
    const double n = static_cast<double>(std::max<std::size_t>(steps.size(), 1));
    for (std::size_t i = 0; i < steps.size(); ++i) {
        throwIfCancelled(cancelled);
        const GuideStep& step = steps[i];
        std::optional<QImage> frame;
        if (video) frame = source(*video, std::max(0.0, step.sourceTime - leadTime));
        std::optional<QImage> shot;
        if (frame) shot = annotate(*frame, step, crop, accent);
        screenshots.push_back(shot ? std::move(*shot) : placeholderScreenshot());
        if (progress) progress(0.8 * static_cast<double>(i + 1) / n);
    }

    const std::string title = project.publishing.title.empty() ? project.name : project.publishing.title;
    const std::string& intro = project.publishing.summary;
    switch (format) {
    case Format::markdown: writeMarkdown(title, intro, steps, screenshots, destination); break;
    case Format::html: writeHTML(title, intro, steps, screenshots, accent, destination); break;
    case Format::pdf: writePDF(title, intro, steps, screenshots, accent, destination); break;
    }
    if (progress) progress(1.0);
    return Result{format == Format::markdown ? markdownFolder(destination) : destination,
                  static_cast<std::int64_t>(steps.size())};
}

}  // namespace qm
