#include "generated/sample_screen_video.hpp"

#include <QColor>
#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <array>
#include <cmath>

#include "platform/media/movie_writer.hpp"
#include "platform/media/pixel_buffer.hpp"
#include "generated/demo_error.hpp"

namespace qm {

namespace {

// The colours of the window, in sRGB.
const QColor pageBackground = QColor::fromRgbF(0.95f, 0.96f, 0.97f);
const QColor sidebarColour = QColor::fromRgbF(0.13f, 0.14f, 0.18f);
const QColor accent = QColor::fromRgbF(0.34f, 0.31f, 0.92f);
const QColor sidebarLabel = QColor::fromRgbF(0.92f, 0.93f, 0.96f);
const QColor headingColour = QColor::fromRgbF(0.1f, 0.11f, 0.14f);
const QColor sharedGreen = QColor::fromRgbF(0.12f, 0.67f, 0.42f);
const QColor white = QColor::fromRgbF(1, 1, 1);
const QColor cardTitle = QColor::fromRgbF(0.42f, 0.44f, 0.5f);
const QColor fieldBorder = QColor::fromRgbF(0.85f, 0.86f, 0.89f);
const QColor typedText = QColor::fromRgbF(0.12f, 0.13f, 0.17f);
const QColor placeholder = QColor::fromRgbF(0.92f, 0.93f, 0.95f);

QColor barColour(int card) {
    return QColor::fromRgbF(static_cast<float>(0.34 + 0.15 * card), 0.31f, static_cast<float>(0.92 - 0.2 * card));
}

const char* const applicationTitle = "Kestrel Board";
const std::array<const char*, 6> sidebarRows = {"Overview", "Tasks", "Roadmap", "Reports", "Team", "Settings"};
const std::array<const char*, 3> cardTitles = {"Velocity", "Open items", "Quality"};
const QString typedSentence = QStringLiteral("Ship the new onboarding flow this sprint.");

// Painters on the frames work at 72 dots per inch, so a font's point size is its size in pixels.
constexpr int dotsPerMeterAt72 = 2835;

void fillRounded(QPainter& p, double x, double y, double w, double h, double radius, const QColor& colour) {
    QPainterPath path;
    path.addRoundedRect(QRectF(x, y, w, h), radius, radius);
    p.fillPath(path, colour);
}

void strokeRounded(QPainter& p, double x, double y, double w, double h, double radius, const QColor& colour,
                   double lineWidth) {
    QPainterPath path;
    path.addRoundedRect(QRectF(x, y, w, h), radius, radius);
    p.strokePath(path, QPen(colour, lineWidth));
}

void drawText(QPainter& p, const QString& text, double size, QFont::Weight weight, const QColor& colour, double x,
              double y) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(size);
    font.setWeight(weight);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(QPointF(x, y), text);  // y is the baseline
}

// A picture the painter draws straight into, in the byte order the writer takes (BGRA).
QImage wrap(PixelBuffer& buffer) {
    QImage image(buffer.bytes.data(), buffer.width, buffer.height, static_cast<qsizetype>(buffer.bytesPerRow),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(dotsPerMeterAt72);
    image.setDotsPerMeterY(dotsPerMeterAt72);
    return image;
}

}  // namespace

long long sampleVideoBitRate(int width, int height, int fps) {
    return static_cast<long long>(width) * height * fps / 6;
}

std::unique_ptr<MovieWriter> makeVideoWriter(const std::filesystem::path& url, int width, int height, int fps) {
    VideoEncoding video;
    video.codec = VideoCodec::h264;
    video.width = width;
    video.height = height;
    video.frameRate = fps;
    video.timeScale = fps;
    video.averageBitRate = sampleVideoBitRate(width, height, fps);
    video.maxKeyFrameInterval = 2 * fps;  // a key frame every two seconds, as in a recorded take
    video.allowFrameReordering = false;
    video.realTime = false;
    MovieWriterSettings settings;
    settings.container = MovieContainer::quickTime;
    settings.video = video;
    return std::make_unique<MovieWriter>(url, settings);
}

void finishVideoWriter(MovieWriter& writer) { writer.finish(); }

int typedCharacterCount(double time) {
    if (time < 8.3) return 0;
    return static_cast<int>(std::min((time - 8.3) / 0.075, 41.0));
}

void drawSampleWindow(QPainter& p, double t, double W, double H) {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const double sw = 0.21 * W;

    p.fillRect(QRectF(0, 0, W, H), pageBackground);
    p.fillRect(QRectF(0, 0, sw, H), sidebarColour);
    drawText(p, applicationTitle, 0.028 * H, QFont::DemiBold, white, 28, 62);

    const int selected = t >= 3.7 ? 2 : t >= 2.5 ? 1 : 0;
    for (int i = 0; i < 6; ++i) {
        const double y = (0.2 + 0.08 * i) * H;
        if (i == selected) fillRounded(p, 14, y - 0.036 * H, sw - 28, 0.062 * H, 9, accent);
        drawText(p, sidebarRows[static_cast<std::size_t>(i)], 0.021 * H, QFont::Medium, sidebarLabel, 30, y + 0.006 * H);
    }
    drawText(p, sidebarRows[static_cast<std::size_t>(selected)], 0.038 * H, QFont::Bold, headingColour, sw + 40, 70);

    const bool shared = t >= 11.5;
    fillRounded(p, 0.82 * W, 0.055 * H, 0.11 * W, 0.07 * H, 12, shared ? sharedGreen : accent);
    drawText(p, shared ? QStringLiteral("Shared \u2713") : QStringLiteral("Share"), 0.022 * H, QFont::DemiBold, white,
             0.845 * W, 0.1 * H);

    const double cw = (W - sw - 160) / 3;
    for (int c = 0; c < 3; ++c) {
        const double x = sw + 40 + c * (cw + 40);
        fillRounded(p, x, 0.17 * H, cw, 0.27 * H, 16, white);
        drawText(p, cardTitles[static_cast<std::size_t>(c)], 0.02 * H, QFont::Medium, cardTitle, x + 22, 0.215 * H);
        const double bw = cw / 11;
        for (int j = 0; j < 7; ++j) {
            const double left = x + 22 + j * (bw + 6);
            const double h = (0.45 + 0.4 * std::sin(0.8 * t + c + 1.3 * j)) * 0.13 * H;
            fillRounded(p, left, 0.42 * H - h, bw, h, 4, barColour(c));
        }
    }

    fillRounded(p, sw + 40, 0.48 * H, W - sw - 80, 0.44 * H, 16, white);
    drawText(p, QStringLiteral("Notes"), 0.022 * H, QFont::Medium, cardTitle, sw + 64, 0.535 * H);

    const double fw = W - sw - 128;
    strokeRounded(p, sw + 64, 0.56 * H, fw, 0.1 * H, 10, t >= 8.0 ? accent : fieldBorder, 2);
    drawText(p, typedSentence.left(typedCharacterCount(t)), 0.024 * H, QFont::Normal, typedText, sw + 80, 0.62 * H);

    fillRounded(p, sw + 64, 0.7 * H, 0.9 * fw, 0.02 * H, 5, placeholder);
    fillRounded(p, sw + 64, 0.765 * H, 0.7 * fw, 0.02 * H, 5, placeholder);
    fillRounded(p, sw + 64, 0.83 * H, 0.8 * fw, 0.02 * H, 5, placeholder);
}

void writeScreenVideo(const std::filesystem::path& url, const DemoProjectOptions& options) {
    validateDemoOptions(options);
    const int width = options.width;
    const int height = options.height;
    const int fps = options.fps;
    auto writer = makeVideoWriter(url, width, height, fps);
    const auto last = static_cast<long long>(std::trunc(options.duration * fps));
    PixelBuffer frame(width, height);
    if (frame.bytes.empty()) throw DemoError(4);
    for (long long i = 0; i <= last; ++i) {
        const double t = static_cast<double>(i) / fps;
        {
            QImage image = wrap(frame);
            if (image.isNull()) throw DemoError(4);
            QPainter painter(&image);
            drawSampleWindow(painter, t, width, height);
        }
        writer->appendVideoFrame(frame, i);
    }
    finishVideoWriter(*writer);
}

}  // namespace qm
