#include "app/timeline/timeline_widget.hpp"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/look/icons.hpp"
#include "app/look/theme.hpp"
#include "app/timeline/timeline_text.hpp"
#include "core/motion/timeline_mapper.hpp"

// The timeline's drawing: the playhead, the row headers, the clip row and the segment rows.
namespace qm {

namespace {

using G = TimelineGeometry;
const QColor kNearBlack{15, 16, 18};
const QColor kHeaderDark{22, 23, 26};
const QColor kBodyGrey{43, 47, 54};
const QColor kFlagYellow{255, 214, 10};

QColor alpha(QColor c, double a) {
    c.setAlphaF(float(a));
    return c;
}

QColor white(double a) { return alpha(Qt::white, a); }

QColor black(double a) { return alpha(Qt::black, a); }

QRectF qrect(const TimelineRect& r) { return {r.x, r.y, r.w, r.h}; }

QString qs(const std::string& s) { return QString::fromStdString(s); }

QPen dashedPen(const QColor& color, double width, bool dashed) {
    QPen pen(color, width);
    // Qt measures dashes in pen widths: 4 on, 3 off in points.
    if (dashed) pen.setDashPattern({4 / width, 3 / width});
    return pen;
}

// Draws a symbol image of natural size (w, h) with its top-left at (x, y).
void drawSymbol(QPainter& p, const QImage& image, double x, double y) {
    p.drawImage(QPointF(x, y), image);
}

double symbolWidth(const QImage& image) { return image.width() / image.devicePixelRatio(); }

double symbolHeight(const QImage& image) { return image.height() / image.devicePixelRatio(); }

}  // namespace

// ---- Playhead -------------------------------------------------------------------------------

TimelinePlayheadWidget::TimelinePlayheadWidget(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void TimelinePlayheadWidget::place(const PlayheadPlacement& placement, int height) {
    text_ = qs(placement.text);
    badgeWidth_ = placement.badgeWidth;
    const int w = int(std::ceil(badgeWidth_)) + 2;
    setGeometry(int(std::lround(placement.x - w / 2.0)), 0, w, height);
    setVisible(!placement.hidden);
    update();
}

void TimelinePlayheadWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double cx = width() / 2.0;
    p.fillRect(QRectF(cx - 0.75, 26, 1.5, height() - 26), Theme::nsPlayhead);
    const QRectF badge(cx - badgeWidth_ / 2, 6, badgeWidth_, 18);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::nsPlayhead);
    p.drawRoundedRect(badge, 5, 5);
    QFont f;
    f.setPixelSize(11);
    f.setWeight(QFont::DemiBold);
    f.setStyleHint(QFont::Monospace);
    p.setFont(f);
    p.setPen(kNearBlack);
    p.drawText(QRectF(badge.left(), 8, badgeWidth_, 14), Qt::AlignCenter, text_);
}


QFont TimelineWidget::font(double size, int weight) const {
    QFont f = QWidget::font();
    // Sizes are in points of the view, which are its pixels.
    f.setPointSizeF(size * 72.0 / std::max(1, logicalDpiY()));
    f.setWeight(QFont::Weight(weight));
    return f;
}

QImage TimelineWidget::symbol(const QString& name, double size, const QColor& color) {
    return symbols_.symbol(name, size, color, std::max(2.0, devicePixelRatioF()));
}


// ---- Frame ----------------------------------------------------------------------------------

void TimelineWidget::paintEvent(QPaintEvent*) {
    auto doc = controller_.document();
    if (!doc) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    controller_.layout(width(), height());
    const TimelineGeometry& g = controller_.geometry;
    const TimelineMapper mapper = controller_.mapper();
    const double W = width(), H = height();
    const auto rows = controller_.rows();

    p.fillRect(rect(), kNearBlack);
    p.fillRect(QRectF(G::headerWidth, G::clipTop, W - G::headerWidth, G::clipHeight), white(0.025));
    p.fillRect(QRectF(G::headerWidth, G::zoomTop, W - G::headerWidth, G::zoomHeight), white(0.025));
    for (const auto& row : rows) p.fillRect(QRectF(G::headerWidth, row.rect.y, W - G::headerWidth, row.rect.h), white(0.025));
    p.fillRect(QRectF(0, 0, W, G::rulerHeight), kHeaderDark);

    // Ticks and labels.
    const double interval = g.tickInterval(), pps = g.pointsPerSecond(), d = g.duration;
    const double first = std::floor(((g.scrollX - 12) / pps) / interval) * interval;
    const double last = (W - 124 + g.scrollX) / pps + interval;
    p.setFont(font(10.5, QFont::Medium));
    struct Label {
        QRectF rect;
        QString text;
    };
    std::vector<Label> labels;
    for (long i = 0;; ++i) {
        const double t = first + double(i) * interval;
        if (t > last) break;
        const double x = g.x(t);
        if (t < 0 || t > d + 0.0001 || x < G::headerWidth) continue;
        p.fillRect(QRectF(x, 20, 1, 10), white(0.28));
        const QString label = qs(formatTime(t, interval < 1));
        const double labelWidth = p.fontMetrics().horizontalAdvance(label);
        // A label that would run past the right edge (the last one) stands left of its tick;
        // the label before gives way when the two would touch.
        if (x + 4 + labelWidth > W - 2) {
            const QRectF rect(x - 4 - labelWidth, 8, labelWidth, 14);
            if (!labels.empty() && labels.back().rect.right() + 8 > rect.left()) labels.pop_back();
            labels.push_back({rect, label});
        } else {
            labels.push_back({QRectF(x + 4, 8, labelWidth, 14), label});
        }
        for (double f : {0.25, 0.5, 0.75}) {
            const double tm = t + interval * f;
            if (tm <= d) p.fillRect(QRectF(g.x(tm), 25, 1, 5), white(0.14));
        }
    }
    p.setPen(white(0.45));
    for (const Label& label : labels)
        p.drawText(label.rect.adjusted(0, 0, 2, 0), Qt::AlignLeft | Qt::AlignTop, label.text);
    p.fillRect(QRectF(0, 29, W, 1), white(0.06));

    // Flags.
    for (const auto& [output, source] : controller_.outputFlags(mapper)) {
        const double x = g.x(output);
        if (x < G::headerWidth) continue;
        p.setPen(Qt::NoPen);
        p.setBrush(kFlagYellow);
        p.drawPolygon(QPolygonF({QPointF(x, 4), QPointF(x + 8, 7), QPointF(x, 10)}));
        p.fillRect(QRectF(x - 0.5, 4, 1, 26), kFlagYellow);
    }

    p.save();
    p.setClipRect(QRectF(G::headerWidth, G::rulerHeight, W - G::headerWidth, H - G::rulerHeight));
    paintClipRow(p, *doc, mapper);
    paintZoomRow(p, *doc, mapper);
    for (const auto& row : rows) {
        switch (row.track) {
        case ExtraTrack::layouts: paintLayoutRow(p, *doc, mapper, row.rect); break;
        case ExtraTrack::masks: paintMaskRow(p, *doc, mapper, row.rect); break;
        case ExtraTrack::callouts: paintCalloutRow(p, *doc, mapper, row.rect); break;
        case ExtraTrack::keystrokes: paintKeystrokeRow(p, *doc, row.rect); break;
        }
    }
    if (controller_.showsCutIndicator()) p.fillRect(QRectF(controller_.hover->x - 1, 35, 2, 70), Theme::nsRecord);
    p.restore();
    paintHeaders(p);
}

void TimelineWidget::paintHeaders(QPainter& p) {
    const double H = height(), W = width();
    p.fillRect(QRectF(0, 0, G::headerWidth, H), kHeaderDark);
    p.fillRect(QRectF(111, 0, 1, H), white(0.07));
    p.setFont(font(10.5, QFont::Medium));
    p.setPen(white(0.35));
    p.drawText(QRectF(14, 0, 96, 30), Qt::AlignLeft | Qt::AlignVCenter,
               qs(formatTime(controller_.geometry.duration, false)));
    paintRowHeader(p, "film", "Video", Theme::nsAccent, G::clipRow(W));
    paintRowHeader(p, "plus.magnifyingglass", "Zooms", Theme::nsBlue, G::zoomRow(W));
    for (const auto& row : controller_.rows()) {
        switch (row.track) {
        case ExtraTrack::layouts: paintRowHeader(p, "person.crop.rectangle", "Layouts", Theme::nsViolet, row.rect); break;
        case ExtraTrack::masks: paintRowHeader(p, "eye.slash", "Masks", Theme::nsPink, row.rect); break;
        case ExtraTrack::callouts: paintRowHeader(p, "number.circle", "Callouts", Theme::nsLime, row.rect); break;
        case ExtraTrack::keystrokes: paintRowHeader(p, "keyboard", "Keys", Theme::nsOrange, row.rect); break;
        }
    }
}

void TimelineWidget::paintRowHeader(QPainter& p, const QString& name, const QString& title, const QColor& color,
                                    const TimelineRect& row) {
    const double m = row.midY();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(12, m - 7, 3, 14), 1.5, 1.5);
    double textX = 31;
    const QImage image = symbol(name, 11, white(0.6));
    if (!image.isNull()) {
        drawSymbol(p, image, 24, m - symbolHeight(image) / 2);
        textX = 24 + symbolWidth(image) + 7;
    }
    p.setFont(font(11.5, QFont::Medium));
    p.setPen(white(0.75));
    p.drawText(QRectF(textX, m - 10, G::headerWidth - textX - 4, 20), Qt::AlignLeft | Qt::AlignVCenter, title);
}

void TimelineWidget::paintRowHint(QPainter& p, const QString& text, bool visible, const TimelineRect& row) {
    if (!visible) return;
    p.setFont(font(11.5, QFont::Medium));
    p.setPen(white(0.3));
    p.drawText(QRectF(130, row.y, std::max(0.0, width() - 142.0), row.h), Qt::AlignLeft | Qt::AlignVCenter, text);
}

// ---- Clip row -------------------------------------------------------------------------------

void TimelineWidget::paintClipRow(QPainter& p, EditorDocument& doc, const TimelineMapper& mapper) {
    const TimelineGeometry& g = controller_.geometry;
    const double W = width(), pps = g.pointsPerSecond();
    const auto& thumbs = doc.thumbnails();
    std::vector<double> thumbTimes;
    for (const auto& t : thumbs) thumbTimes.push_back(t.t);
    double aspect = 1.6;
    if (!thumbs.empty()) aspect = thumbs.front().image.width() / std::max(1.0, double(thumbs.front().image.height()));
    const double tile = std::max(40.0, 64 * aspect);
    const auto& starts = mapper.outputStarts();
    const auto& waveform = doc.waveform();

    for (std::size_t i = 0; i < mapper.clips().size(); ++i) {
        const Clip& clip = mapper.clips()[i];
        const double s = starts[i];
        const double L = clip.outputDuration();
        const QRectF block(g.x(s) + 1, 40, L * pps - 2, 60);
        if (block.right() <= G::headerWidth || block.left() >= W) continue;

        p.save();
        QPainterPath shape;
        shape.addRoundedRect(block, G::radius, G::radius);
        p.setClipPath(shape, Qt::IntersectClip);
        p.fillRect(block, kBodyGrey);
        // Filmstrip.
        p.setOpacity(0.55);
        for (double x = block.left(); x < block.right(); x += tile) {
            if (!(x + tile > G::headerWidth && x < W)) continue;
            const double source = std::max(0.0, g.time(x + tile / 2) - s) * clip.speed + clip.sourceStart;
            if (auto k = nearestThumbnailIndex(thumbTimes, source))
                p.drawImage(QRectF(x, 40, tile, 60), thumbs[*k].image);
        }
        p.setOpacity(1);
        QLinearGradient shade(0, block.top(), 0, block.bottom());
        shade.setColorAt(0.3, black(0));
        shade.setColorAt(1.0, black(0.65));
        p.fillRect(block, shade);
        // Waveform.
        if (doc.showWaveform() && !waveform.empty()) {
            const double base = block.bottom() - 4;
            const double end = std::min(block.right(), W);
            const auto count = static_cast<long>(waveform.size());
            for (double x = std::max(G::headerWidth, block.left()); x < end; x += 2) {
                const double u = g.time(x) - s;
                const double t0 = u * clip.speed + clip.sourceStart;
                const double t1 = (u + 2 / pps) * clip.speed + clip.sourceStart;
                const long i0 = long(std::trunc(t0 * 100));
                const long i1 = std::min(std::max(i0 + 1, long(std::trunc(t1 * 100))), count);
                float peak = 0;
                if (i0 >= 0)
                    for (long k = i0; k < i1; ++k) peak = std::max(peak, waveform[std::size_t(k)]);
                const double h = std::min<double>(peak, 1) * 18;
                p.fillRect(QRectF(x, base - h, 1.2, std::max(0.6, h)), alpha(Theme::nsAccent, 0.75));
            }
        }
        // Typing bursts.
        const auto& suggestions = doc.typingSuggestions();
        for (std::size_t j = 0; j < suggestions.size(); ++j) {
            auto span = mapper.outputSpanForSource(suggestions[j].range);
            if (!span || span->end <= s || starts[i + 1] <= span->start) continue;
            const bool selected = doc.selection() == Selection::typing(std::int64_t(j));
            const QRectF mark(g.x(span->start), 43, (span->end - span->start) * pps, 14);
            p.setBrush(Qt::NoBrush);
            p.setPen(dashedPen(selected ? Theme::nsOrange : alpha(Theme::nsOrange, 0.7), 1.2, true));
            p.drawRoundedRect(mark, 4, 4);
            if (mark.width() > 60) {
                p.setFont(font(9, QFont::Bold));
                p.setPen(Theme::nsOrange);
                p.drawText(QRectF(mark.left() + 5, mark.top() + 1, mark.width() - 8, 12), Qt::AlignLeft | Qt::AlignVCenter,
                           "Typing");
            }
        }
        p.restore();

        // Length pill.
        const QString label = qs(timelineClipLabel(clip));
        const QFont pillFont = font(10.5, QFont::DemiBold);
        const double textWidth = QFontMetricsF(pillFont).horizontalAdvance(label);
        const QRectF pill(block.left() + 6, block.top() + 5, textWidth + 12, 17);
        if (pill.right() < block.right() - 4) {
            p.setPen(Qt::NoPen);
            p.setBrush(black(0.55));
            p.drawRoundedRect(pill, 8.5, 8.5);
            p.setFont(pillFont);
            p.setPen(Qt::white);
            p.drawText(pill.adjusted(6, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, label);
        }
        // Cursor options.
        double x0 = block.right() - 20;
        for (auto [on, name] : {std::pair{clip.hideCursor, "cursorarrow.slash"}, std::pair{!clip.smoothCursor, "scribble"}}) {
            if (!on) continue;
            const QImage image = symbol(name, 10, Qt::white);
            if (image.isNull()) continue;
            drawSymbol(p, image, x0, block.top() + 13 - symbolHeight(image) / 2);
            x0 -= 18;
        }
        // Border.
        const bool selected = doc.selection() == Selection::clip(clip.id);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(selected ? Theme::nsAccent : white(0.1), selected ? 2 : 1));
        p.drawRoundedRect(block.adjusted(0.75, 0.75, -0.75, -0.75), G::radius, G::radius);
    }

    // Removed stretches of the recording.
    for (const auto& gap : mapper.removedGaps(doc.project().sourceDuration)) {
        const double x = g.x(gap.outputTime);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::nsRecord);
        p.drawEllipse(QRectF(x - 9, 31, 18, 18));
        const QImage image = symbol("scissors", 8.5, Qt::white);
        if (!image.isNull()) drawSymbol(p, image, x - 5, 40 - symbolHeight(image) / 2);
    }
}

// ---- Segment rows ---------------------------------------------------------------------------

void TimelineWidget::paintBlock(QPainter& p, const TimelineRect& rr, const Block& b) {
    const QRectF r = qrect(rr);
    p.setPen(Qt::NoPen);
    p.setBrush(alpha(b.color, b.selected ? 0.95 : b.active ? 0.22 : 0.1));
    p.drawRoundedRect(r, G::radius, G::radius);
    const double lineWidth = b.selected ? 2 : 1.25;
    const QColor outline = b.selected ? QColor(Qt::white) : alpha(b.color, b.active ? 0.9 : 0.5);
    p.setBrush(Qt::NoBrush);
    p.setPen(dashedPen(outline, lineWidth, b.dashed));
    p.drawRoundedRect(r.adjusted(0.75, 0.75, -0.75, -0.75), G::radius, G::radius);
    if (r.width() <= 22) return;
    const QColor textColor = b.selected ? kNearBlack : QColor(Qt::white);
    p.save();
    p.setClipRect(r.adjusted(4, 0, -4, 0), Qt::IntersectClip);
    double textX = r.left() + 13;
    const QImage image = symbol(b.symbol, b.symbolSize, textColor);
    if (!image.isNull()) {
        drawSymbol(p, image, r.left() + 8, r.center().y() - symbolHeight(image) / 2);
        textX = r.left() + 8 + symbolWidth(image) + 5;
    }
    if (r.right() > textX + 14) {
        p.setFont(font(b.textSize, QFont::DemiBold));
        p.setPen(textColor);
        const QRectF area(textX, r.top(), r.right() - textX - 4, r.height());
        const QFontMetricsF metrics(p.font());
        const QString text = qs(wordsThatFit(b.text.toStdString(), area.width(), [&](const std::string& words) {
            return metrics.horizontalAdvance(qs(words));
        }));
        p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    p.restore();
}

void TimelineWidget::paintZoomRow(QPainter& p, EditorDocument& doc, const TimelineMapper& mapper) {
    const TimelineGeometry& g = controller_.geometry;
    const double W = width(), pps = g.pointsPerSecond();
    if (doc.aiStatus()) {
        const QRectF banner(124, 113, W - 136, 34);
        p.setPen(Qt::NoPen);
        p.setBrush(alpha(Theme::nsAccent, 0.22));
        p.drawRoundedRect(banner, G::radius, G::radius);
        p.setBrush(Qt::NoBrush);
        p.setPen(dashedPen(alpha(Theme::nsAccent, 0.9), 1.25, true));
        p.drawRoundedRect(banner.adjusted(0.75, 0.75, -0.75, -0.75), G::radius, G::radius);
        p.setFont(font(12, QFont::DemiBold));
        p.setPen(Theme::nsAccent);
        // The sparkle and the status, centred together.
        const QString status = qs(*doc.aiStatus());
        const double icon = 13, gap = 6;
        const double textWidth = QFontMetricsF(p.font()).horizontalAdvance(status);
        const double left = banner.center().x() - (icon + gap + textWidth) / 2;
        paintIcon(p, QRectF(left, banner.center().y() - icon / 2, icon, icon), Icon::sparkle, Theme::nsAccent);
        p.drawText(QRectF(left + icon + gap, banner.top(), textWidth + 2, banner.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   status);
        return;
    }
    const auto& clicks = doc.assets().cursorLog().clicks;
    const auto zooms = controller_.outputZooms(mapper);
    bool overSegment = false;
    for (const auto& [zoom, span] : zooms) {
        const auto& h = controller_.hover;
        if (h && g.x(span.start) <= h->x && h->x <= g.x(span.end)) overSegment = true;
        const TimelineRect r{g.x(span.start) + 1, 113, (span.end - span.start) * pps - 2, 34};
        if (r.right() <= G::headerWidth || r.left() >= W) continue;
        bool hasClick = false;
        for (const auto& c : clicks)
            if (zoom.start <= c.t && c.t < zoom.end) hasClick = true;
        Block b;
        b.color = zoom.style == ZoomStyle::lens ? Theme::nsCyan : Theme::nsBlue;
        b.selected = doc.selection() == Selection::zoom(zoom.id);
        b.active = zoom.isEnabled && (zoom.mode == ZoomMode::manual || hasClick);
        b.dashed = zoom.origin == ZoomOrigin::ai || !b.active;
        b.symbol = qs(timelineZoomSymbol(zoom));
        b.symbolSize = 11;
        b.textSize = 12;
        b.text = qs(timelineZoomText(zoom));
        paintBlock(p, r, b);
    }
    const auto& h = controller_.hover;
    if (h && G::zoomRow(W).contains(h->x, h->y) && h->x > G::headerWidth &&
        controller_.drag.kind == TimelineController::Drag::Kind::none && !overSegment && g.time(h->x) < g.duration) {
        double gw = std::min(160.0, 3 * pps);
        // The ghost stops short of the next zoom, where the zoom it previews would end.
        for (const auto& [zoom, span] : zooms)
            if (g.x(span.start) > h->x) gw = std::min(gw, g.x(span.start) - 2 - (h->x - 10));
        const QRectF ghost(h->x - 10, 113, gw, 34);
        p.setPen(Qt::NoPen);
        p.setBrush(alpha(Theme::nsBlue, 0.1));
        p.drawRoundedRect(ghost, G::radius, G::radius);
        p.setBrush(Qt::NoBrush);
        p.setPen(dashedPen(alpha(Theme::nsBlue, 0.5), 1.25, true));
        p.drawRoundedRect(ghost.adjusted(0.75, 0.75, -0.75, -0.75), G::radius, G::radius);
        if (gw > 22) {
            p.save();
            p.setClipRect(ghost.adjusted(4, 0, -4, 0), Qt::IntersectClip);
            double textX = ghost.left() + 13;
            const QImage image = symbol("plus", 11, Theme::nsBlue);
            if (!image.isNull()) {
                drawSymbol(p, image, ghost.left() + 8, ghost.center().y() - symbolHeight(image) / 2);
                textX = ghost.left() + 8 + symbolWidth(image) + 5;
            }
            if (ghost.right() > textX + 14) {
                p.setFont(font(12, QFont::DemiBold));
                p.setPen(Theme::nsBlue);
                p.drawText(QRectF(textX, ghost.top(), ghost.right() - textX, ghost.height()),
                           Qt::AlignLeft | Qt::AlignVCenter, "Zoom");
            }
            p.restore();
        }
    }
}

void TimelineWidget::paintLayoutRow(QPainter& p, EditorDocument& doc, const TimelineMapper& mapper, const TimelineRect& row) {
    const TimelineGeometry& g = controller_.geometry;
    for (const auto& s : doc.project().layouts) {
        auto span = mapper.outputSpanForSource({s.start, s.end});
        if (!span) continue;
        Block b;
        b.color = Theme::nsViolet;
        b.selected = doc.selection() == Selection::layout(s.id);
        b.symbol = "person.crop.rectangle";
        b.text = qs(timelineLayoutText(s.layout));
        paintBlock(p, {g.x(span->start) + 1, row.y + 3, (span->end - span->start) * g.pointsPerSecond() - 2, 28}, b);
    }
    paintRowHint(p, "Click to add a camera layout", doc.project().layouts.empty(), row);
}

void TimelineWidget::paintMaskRow(QPainter& p, EditorDocument& doc, const TimelineMapper& mapper, const TimelineRect& row) {
    const TimelineGeometry& g = controller_.geometry;
    for (const auto& s : doc.project().masks) {
        auto span = mapper.outputSpanForSource({s.start, s.end});
        if (!span) continue;
        Block b;
        b.color = s.kind == MaskKind::highlight ? Theme::nsAmber : Theme::nsPink;
        b.selected = doc.selection() == Selection::mask(s.id);
        b.active = s.isEnabled;
        b.dashed = !s.isEnabled;
        b.symbol = qs(timelineMaskSymbol(s));
        b.text = qs(timelineMaskText(s));
        paintBlock(p, {g.x(span->start) + 1, row.y + 3, (span->end - span->start) * g.pointsPerSecond() - 2, 28}, b);
    }
    paintRowHint(p, "Click to add a mask or highlight", doc.project().masks.empty(), row);
}

void TimelineWidget::paintCalloutRow(QPainter& p, EditorDocument& doc, const TimelineMapper& mapper, const TimelineRect& row) {
    const TimelineGeometry& g = controller_.geometry;
    for (const auto& s : doc.project().callouts) {
        auto span = mapper.outputSpanForSource({s.start, s.end});
        if (!span) continue;
        Block b;
        b.color = Theme::nsLime;
        b.selected = doc.selection() == Selection::callout(s.id);
        b.active = s.isEnabled;
        b.dashed = !s.isEnabled;
        b.symbol = qs(timelineCalloutSymbol(s));
        b.text = qs(timelineCalloutText(s));
        paintBlock(p, {g.x(span->start) + 1, row.y + 3, (span->end - span->start) * g.pointsPerSecond() - 2, 28}, b);
    }
    paintRowHint(p, "Click to add a callout", doc.project().callouts.empty(), row);
}

void TimelineWidget::paintKeystrokeRow(QPainter& p, EditorDocument& doc, const TimelineRect& row) {
    const TimelineGeometry& g = controller_.geometry;
    const double W = width();
    const auto chips = controller_.keystrokeChips();
    const auto& settings = doc.project().keystrokes;
    const QFont chipFont = font(11, QFont::DemiBold);
    const QFontMetricsF metrics(chipFont);
    p.setFont(chipFont);
    for (const auto& chip : chips) {
        const bool hidden = settings.disabledEventIDs.contains(chip.id) || settings.disabledCombos.contains(chip.combo);
        const QString text = qs(chip.label);
        const double tw = metrics.horizontalAdvance(text);
        const QRectF r(g.x(chip.start), row.y + 7, std::max(tw + 14, (chip.end - chip.start) * g.pointsPerSecond() - 2),
                       row.h - 14);
        if (r.right() <= G::headerWidth || r.left() >= W) continue;
        p.setPen(Qt::NoPen);
        p.setBrush(hidden ? alpha(Theme::nsOrange, 0.2) : Theme::nsOrange);
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        p.setPen(hidden ? white(0.35) : kNearBlack);
        p.drawText(QRectF(r.left() + 7, r.top(), r.width() - 7, r.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    const bool captured = doc.assets().manifest().input.keystrokesCaptured;
    paintRowHint(p, captured ? "Click a shortcut to hide it" : "Keystrokes weren't recorded for this take", chips.empty(), row);
}

}  // namespace qm
