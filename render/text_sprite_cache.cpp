#include "render/text_sprite_cache.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

#include "render/cpu_draws.hpp"
#include "render/gpu_context.hpp"
#include "render/sprite_painting.hpp"
#include "render/texture_upload.hpp"

namespace qm {

namespace {

struct StyleLook {
    QFont::Weight weight;
    double textAlpha;
    bool background;
    double backgroundAlpha;
    bool shadow;
    double verticalPadding;    // × font size
    double horizontalPadding;  // × font size
};

StyleLook lookOf(TextSpriteCache::Style::Kind kind) {
    using Kind = TextSpriteCache::Style::Kind;
    switch (kind) {
        case Kind::captionHighlight: return {QFont::DemiBold, 0.65, true, 0.72, false, 0.34, 0.65};
        case Kind::keycap: return {QFont::Medium, 1.0, true, 0.78, false, 0.42, 0.8};
        case Kind::captionPill: return {QFont::DemiBold, 1.0, true, 0.72, false, 0.34, 0.65};
        case Kind::captionPlain: return {QFont::DemiBold, 1.0, false, 0.0, true, 0.4, 0.4};
    }
    return {QFont::DemiBold, 1.0, true, 0.72, false, 0.34, 0.65};
}

// The UTF-16 range of word `index` when the text is split at every single space (two spaces
// in a row make an empty word); none when there is no such word.
std::optional<std::pair<int, int>> wordRange(const QString& text, int index) {
    if (index < 0) return std::nullopt;
    const QStringList pieces = text.split(QLatin1Char(' '), Qt::KeepEmptyParts);
    if (index >= pieces.size()) return std::nullopt;
    int offset = 0;
    for (int i = 0; i < index; ++i) offset += static_cast<int>(pieces[i].size()) + 1;
    return std::pair<int, int>{offset, static_cast<int>(pieces[index].size())};
}

}  // namespace

TextSpriteCache::TextSpriteCache(const GpuContext& context, std::size_t capacity, SpriteTarget target)
    : context_(context), target_(target), cache_(capacity) {}

std::optional<TextSpriteCache::Sprite> TextSpriteCache::sprite(const std::string& text, Style style, double fontPx,
                                                               double maxWidth) {
    // Halves away from zero; callers pass finite sizes well inside the integer range.
    const long long rounded = std::isfinite(fontPx) ? std::llround(fontPx) : 0;
    const long long widest = std::isfinite(maxWidth) && maxWidth > 0 ? std::min(std::llround(maxWidth), 1LL << 20) : 0;
    if (style.kind != Style::Kind::captionHighlight) style.activeWord = 0;
    Key key{text, style, rounded, widest};
    if (const Sprite* hit = cache_.find(key)) {
        if (!hit->texture && !hit->picture) return std::nullopt;  // it failed before; it would again
        return *hit;
    }
    (void)context_;
    if (rounded <= 0 || rounded > 4096) return std::nullopt;
    ++paints_;
    const QImage picture = rasterize(text, style, static_cast<int>(rounded), static_cast<int>(widest));
    Sprite made{nullptr, double(picture.width()), double(picture.height()), nullptr};
    if (!picture.isNull()) {
        if (target_ == SpriteTarget::gpu) {
            made.texture = makeTexture(picture);
        } else {
            made.picture = spritePictureOf(picture, false);
        }
    }
    if (!made.texture && !made.picture) {
        cache_.insert(std::move(key), Sprite{});
        return std::nullopt;
    }
    return cache_.insert(std::move(key), std::move(made));
}

QImage TextSpriteCache::rasterize(const std::string& text, Style style, int fontPx, int maxWidth) {
    const StyleLook look = lookOf(style.kind);
    const double s = fontPx;
    const QFont font = designFont(FontDesign::rounded, s, look.weight);
    // Only what can show is laid out: at most maxCharacters, and then no wider than the
    // largest texture. A line of hundreds of thousands of characters would otherwise take
    // minutes and gigabytes to lay out, for a picture that cannot be made.
    QString line = QString::fromStdString(text.substr(0, 4 * maxCharacters));
    if (line.size() > static_cast<qsizetype>(maxCharacters)) {
        qsizetype cut = static_cast<qsizetype>(maxCharacters);
        if (line[cut - 1].isHighSurrogate()) --cut;  // never half a character
        line.truncate(cut);
    }

    QTextLayout layout(line, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    QList<QTextLayout::FormatRange> formats;
    QTextLayout::FormatRange all;
    all.start = 0;
    all.length = static_cast<int>(line.size());  // a range past a cut end is ignored
    all.format.setForeground(QColor::fromRgbF(1, 1, 1, static_cast<float>(look.textAlpha)));
    formats.append(all);
    if (style.kind == Style::Kind::captionHighlight) {
        if (auto range = wordRange(line, style.activeWord); range && range->second > 0) {
            QTextLayout::FormatRange word;
            word.start = range->first;
            word.length = range->second;
            word.format.setForeground(QColor::fromRgbF(1.0f, 0.84f, 0.3f, 1.0f));
            formats.append(word);
        }
    }
    const double vpad = look.verticalPadding * s;
    const double hpad = look.horizontalPadding * s;
    QTextLine textLine;
    auto layOut = [&] {
        layout.setText(line);
        layout.setFormats(formats);
        layout.beginLayout();
        textLine = layout.createLine();
        if (textLine.isValid()) textLine.setLineWidth(1e7);
        layout.endLayout();
    };
    layOut();
    const QString ellipsis = QString::fromUtf8("\u2026");
    const double largest = maxWidth > 0 ? std::min(maxWidth, largestSide) : largestSide;
    double room = largest - 2 * hpad - 2;
    // Cut to a width asked for, the line ends in an ellipsis that says so.
    const bool marked = maxWidth > 0 && textLine.isValid() && textLine.naturalTextWidth() > room;
    if (marked) room -= QFontMetricsF(font).horizontalAdvance(ellipsis);
    if (textLine.isValid() && textLine.naturalTextWidth() > room) {
        // Keep the characters that fit the picture.
        qsizetype cut = std::max(0, textLine.xToCursor(std::max(0.0, room), QTextLine::CursorOnCharacter));
        while (cut > 0) {
            if (line[cut - 1].isHighSurrogate()) --cut;  // never half a character
            line.truncate(cut);
            layOut();
            if (!textLine.isValid() || textLine.naturalTextWidth() <= room) break;
            // Still too wide (kerning, shaping): shorten in proportion, at least by one.
            cut = std::min(cut - 1, static_cast<qsizetype>(cut * room / textLine.naturalTextWidth()));
        }
    }
    if (marked) {
        line += ellipsis;
        layOut();
    }

    const QFontMetricsF metrics(font);
    const double width = textLine.isValid() ? textLine.naturalTextWidth() : 0.0;
    const double ascent = metrics.ascent();
    const double descent = metrics.descent();
    const int W = static_cast<int>(std::ceil(2 * hpad + width));
    const int H = static_cast<int>(std::ceil(2 * vpad + ascent + descent));
    if (W <= 0 || H <= 0) return {};
    QImage bitmap = clearBitmap(W, H);
    if (bitmap.isNull()) return {};

    if (look.background) {
        QPainter painter(&bitmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const double radius = std::min(s / 2, H / 2.0);
        QPainterPath pill;
        pill.addRoundedRect(QRectF(0, 0, W, H), radius, radius);
        painter.fillPath(pill, QColor::fromRgbF(0.04f, 0.04f, 0.04f, static_cast<float>(look.backgroundAlpha)));
    }
    // The baseline sits vertical padding plus descent above the bottom edge.
    const QPointF baseline(hpad, H - vpad - descent);
    const QPointF lineTop(baseline.x(), baseline.y() - (textLine.isValid() ? textLine.ascent() : ascent));
    auto drawText = [&](QPainter& painter) {
        painter.setRenderHint(QPainter::TextAntialiasing);
        if (textLine.isValid()) layout.draw(&painter, lineTop);
    };
    if (look.shadow) {
        paintWithShadow(bitmap, QPointF(0, 0.04 * s), 0.22 * s, 0.85, drawText);
    } else {
        QPainter painter(&bitmap);
        drawText(painter);
    }
    return bitmap;
}

}  // namespace qm
