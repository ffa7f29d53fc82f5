#pragma once
// Pictures and movies for the vision analyses, painted with Qt: a cartoon head and
// shoulders that the frontal-face detector finds, screens of large text, and a writer that
// turns painted frames into a small H.264 movie.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "generated/sample_screen_video.hpp"
#include "platform/media/movie_writer.hpp"
#include "platform/media/pixel_buffer.hpp"

namespace qm::testing {

// A plain blue-grey backdrop, as a camera would see behind a person.
inline const QColor faceFixtureBackground{120, 170, 200};

// Paints a head of `size` pixels (roughly the face's width) centred at (cx, cy) with
// shoulders below it, on the backdrop colour: hair, skin, brows, eyes, nose, mouth, and a
// red top reaching the bottom edge, as a camera frames a person. Slightly blurred edges come from the antialiased
// painting.
inline void paintFace(QPainter& p, double cx, double cy, double size) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const double s = size;
    p.setBrush(QColor(140, 60, 60));  // shoulders and top
    QPainterPath body;
    body.addRoundedRect(QRectF(cx - 1.3 * s, cy + 1.2 * s, 2.6 * s, 20 * s), 0.4 * s, 0.4 * s);  // past the bottom edge
    p.drawPath(body);
    p.setBrush(QColor(200, 160, 130));  // neck
    p.drawRect(QRectF(cx - 0.3 * s, cy + 0.8 * s, 0.6 * s, 0.5 * s));
    p.setBrush(QColor(60, 40, 30));  // hair
    p.drawEllipse(QPointF(cx, cy - 0.2 * s), 0.95 * s, 1.15 * s);
    p.setBrush(QColor(225, 180, 150));  // face
    p.drawEllipse(QPointF(cx, cy + 0.05 * s), 0.8 * s, 1.05 * s);
    const double ex = 0.35 * s, ey = cy - 0.25 * s;
    p.setBrush(QColor(70, 50, 40));  // brows
    p.drawEllipse(QPointF(cx - ex, ey - 0.16 * s), 0.22 * s, 0.05 * s);
    p.drawEllipse(QPointF(cx + ex, ey - 0.16 * s), 0.22 * s, 0.05 * s);
    p.setBrush(QColor(60, 60, 60));  // eyes
    p.drawEllipse(QPointF(cx - ex, ey), 0.16 * s, 0.08 * s);
    p.drawEllipse(QPointF(cx + ex, ey), 0.16 * s, 0.08 * s);
    p.setBrush(QColor(190, 140, 110));  // nose
    p.drawEllipse(QPointF(cx, cy + 0.2 * s), 0.1 * s, 0.06 * s);
    p.setBrush(QColor(150, 70, 70));  // mouth
    p.drawEllipse(QPointF(cx, cy + 0.52 * s), 0.28 * s, 0.08 * s);
}

// A camera picture with the head at (cx, cy) on the backdrop.
inline QImage faceFrame(int width, int height, double cx, double cy, double size) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(faceFixtureBackground);
    QPainter p(&image);
    paintFace(p, cx, cy, size);
    return image;
}

// A screen of black text lines on white, each line at its top-left point, in DejaVu Sans
// of `pixelSize` pixels.
struct TextLine {
    QString text;
    QPointF topLeft;
};
inline QImage textFrame(int width, int height, const std::vector<TextLine>& lines, int pixelSize = 32) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font("DejaVu Sans");
    font.setPixelSize(pixelSize);
    p.setFont(font);
    p.setPen(Qt::black);
    const QFontMetricsF metrics(font);
    for (const TextLine& line : lines) p.drawText(line.topLeft + QPointF(0, metrics.ascent()), line.text);
    return image;
}

// The pixel box a text line of textFrame covers.
inline QRectF textBox(const TextLine& line, int pixelSize = 32) {
    QFont font("DejaVu Sans");
    font.setPixelSize(pixelSize);
    const QFontMetricsF metrics(font);
    return QRectF(line.topLeft, QSizeF(metrics.horizontalAdvance(line.text), metrics.height()));
}

// The BGRA picture of a premultiplied Qt image (the same bytes on little-endian machines).
inline std::shared_ptr<PixelBuffer> pixelBufferOf(const QImage& source) {
    const QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    auto picture = std::make_shared<PixelBuffer>(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y) std::memcpy(picture->row(y), image.constScanLine(y), image.width() * 4);
    return picture;
}

// A one-channel mask as a grey Qt image, to look at.
inline QImage maskImage(const PixelBuffer& mask) {
    QImage image(mask.width, mask.height, QImage::Format_Grayscale8);
    for (int y = 0; y < mask.height; ++y) std::memcpy(image.scanLine(y), mask.row(y), mask.width);
    return image;
}

// Writes `count` frames at `fps` as an H.264 QuickTime movie; frame i shows paint(i).
inline void writeMovie(const std::filesystem::path& url, int width, int height, int fps, int count,
                       const std::function<QImage(int)>& paint) {
    auto writer = makeVideoWriter(url, width, height, fps);
    for (int i = 0; i < count; ++i) writer->appendVideoFrame(*pixelBufferOf(paint(i)), i);
    finishVideoWriter(*writer);
}

// The entries of a folder other than the given names (temporary files left behind).
inline int strayFilesCount(const std::filesystem::path& folder, const std::vector<std::string>& expected) {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (std::find(expected.begin(), expected.end(), name) == expected.end()) ++n;
    }
    return n;
}

}  // namespace qm::testing
