#include "app/inspector/segment_editor_view.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

#include "app/inspector/frame_aim_view.hpp"
#include "app/inspector/inspector_view.hpp"
#include "app/inspector/inspector_widgets.hpp"
#include "app/inspector/segment_controls.hpp"
#include "app/look/focus_spot.hpp"
#include "app/look/format_number.hpp"
#include "app/look/theme.hpp"
#include "core/model/zoom_level.hpp"
#include "core/motion/canvas.hpp"
#include "editor/editor_document.hpp"
#include "editor/segment_editors.hpp"

namespace qm {

namespace SE = SegmentEditors;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

QString white(double alpha, int px) {
    return QString("color: rgba(255,255,255,%1); font-size: %2px;").arg(alpha).arg(px);
}

}  // namespace

SegmentEditorView::SegmentEditorView(std::shared_ptr<EditorDocument> document, QWidget* parent)
    : QWidget(parent), document_(std::move(document)) {
    setObjectName("page");
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    std::weak_ptr<bool> alive = alive_;
    document_->observe([this, alive](EditorDocument::Field field) {
        if (alive.expired()) return;
        documentChanged(static_cast<int>(field));
    });
    rebuild();
}

SegmentEditorView::~SegmentEditorView() { alive_.reset(); }

void SegmentEditorView::retire() {
    alive_.reset();
    hide();
    deleteLater();
}

bool SegmentEditorView::handles(const Selection& s) {
    using K = Selection::Kind;
    return s.kind == K::clip || s.kind == K::zoom || s.kind == K::layout || s.kind == K::mask || s.kind == K::typing;
}

void SegmentEditorView::documentChanged(int field) {
    using F = EditorDocument::Field;
    const auto f = static_cast<F>(field);
    if (f != F::project && f != F::selection) return;
    if (!(document_->selection() == shown_) || shape() != shape_)
        rebuild();
    else if (page_)
        page_->refresh();
}

std::string SegmentEditorView::shape() const {
    const Project& p = document_->project();
    const Selection& s = document_->selection();
    std::string out = std::to_string(static_cast<int>(s.kind)) + ":";
    switch (s.kind) {
        case Selection::Kind::clip: out += SE::findClip(p, s.id) ? "1" : "0"; break;
        case Selection::Kind::zoom:
            if (const ZoomSegment* z = SE::findZoom(p, s.id))
                out += std::to_string(int(z->style)) + std::to_string(int(z->mode)) + std::to_string(int(z->origin)) +
                       (z->note ? *z->note : "") + (z->elementRect ? "e" : "-") + (z->isEnabled ? "on" : "off");
            break;
        case Selection::Kind::layout:
            if (const LayoutSegment* l = SE::findLayout(p, s.id)) out += std::to_string(int(l->layout));
            break;
        case Selection::Kind::mask:
            if (const MaskSegment* m = SE::findMask(p, s.id)) {
                out += std::to_string(int(m->kind)) + (m->isAutoRedaction ? "a" : "-");
                for (const MaskRegion& r : m->regions) out += "/" + std::to_string(r.keyframes.size()) + r.label.value_or("");
            }
            break;
        case Selection::Kind::typing:
            out += std::to_string(s.index) + "/" + std::to_string(document_->typingSuggestions().size());
            break;
        default: break;
    }
    return out;
}

void SegmentEditorView::rebuild() {
    const bool arrived = !(document_->selection() == shown_);
    // The same segment in a new shape (a zoom made a lens) keeps the keyboard's place.
    const std::optional<FocusSpot> focus = arrived ? std::nullopt : focusSpotIn(content_);
    shown_ = document_->selection();
    shape_ = shape();
    frame_ = nullptr;
    if (content_) {
        // A chip of the old content may be the one being clicked: it goes once its event is done.
        content_->hide();
        layout()->removeWidget(content_);
        content_->deleteLater();
    }
    content_ = new QWidget;
    content_->setObjectName("page");
    auto* v = new QVBoxLayout(content_);
    // The card around the editor gives it the page's insets.
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    page_ = std::make_unique<ControlPage>(v);
    switch (shown_.kind) {
        case Selection::Kind::clip: buildClip(); break;
        case Selection::Kind::zoom: buildZoom(); break;
        case Selection::Kind::layout: buildLayout(); break;
        case Selection::Kind::typing:
            if (arrived && shown_.index >= 0 &&
                shown_.index < static_cast<std::int64_t>(document_->typingSuggestions().size()))
                typingSpeed_ = document_->typingSuggestions()[shown_.index].suggestedSpeed;
            buildTyping();
            break;
        case Selection::Kind::mask: buildMask(); break;
        default: break;
    }
    v->addStretch(1);
    layout()->addWidget(content_);
    content_->show();
    if (arrived) {
        const Project& p = document_->project();
        if (shown_.kind == Selection::Kind::zoom) {
            if (const ZoomSegment* z = SE::findZoom(p, shown_.id)) arrive(z->start, z->end);
        } else if (shown_.kind == Selection::Kind::mask) {
            if (const MaskSegment* m = SE::findMask(p, shown_.id)) arrive(m->start, m->end);
        }
    } else if (frame_ && lastFrame_) {
        frame_->setImage(lastFrame_);
    }
    if (focus) restoreFocusSpot(content_, *focus);
}

void SegmentEditorView::arrive(double start, double end) {
    EditorDocument& doc = *document_;
    if (auto to = SE::seekTarget(doc.project(), start, end, doc.preview().currentTime())) SE::seekPreview(doc, *to);
    const std::uint64_t request = ++frameRequest_;
    lastFrame_.reset();
    std::weak_ptr<bool> alive = alive_;
    doc.frameImageAtSource(SE::frameTime(start, end), [this, alive, request](std::optional<QImage> image) {
        // Only the answer to the latest request is shown.
        if (alive.expired() || request != frameRequest_) return;
        lastFrame_ = image;
        if (frame_) frame_->setImage(std::move(image));
    });
}

// ---- Header ----------------------------------------------------------------------------------

namespace {

void addHeader(ControlPage& page, EditorDocument& doc, const QString& title, std::function<std::pair<double, double>()> range) {
    QLabel* titleLabel = nullptr;
    QLabel* detail = nullptr;
    page.root()->addWidget(inspector::makeCloseEditorButton(title, &titleLabel, &detail, [&doc] { SE::close(doc); }));
    auto show = [&doc, detail, range] {
        const auto [s, e] = range();
        inspector::setEditorDetail(detail, q(SE::spanText(doc.project(), s, e)));
    };
    show();
    page.onRefresh(show);
}

}  // namespace

// ---- Clip ------------------------------------------------------------------------------------

void SegmentEditorView::buildClip() {
    EditorDocument& doc = *document_;
    const Uuid id = shown_.id;
    if (!SE::findClip(doc.project(), id)) return;
    auto clip = [&doc, id]() -> Clip {
        const Clip* c = SE::findClip(doc.project(), id);
        return c ? *c : Clip{};
    };
    ControlPage& page = *page_;
    addHeader(page, doc, "Clip", [clip] {
        const Clip c = clip();
        return std::pair{c.sourceStart, c.sourceEnd};
    });

    QVBoxLayout* speed = page.section("Speed");
    std::vector<QString> speedLabels;
    for (double s : SE::speedPresets()) speedLabels.push_back(q(SE::speedChipLabel(s)));
    page.chips(
        speed, speedLabels,
        [clip] {
            const auto& presets = SE::speedPresets();
            for (std::size_t i = 0; i < presets.size(); ++i)
                if (presets[i] == clip().speed) return int(i);
            return -1;
        },
        [&doc, id](int i) { SE::setClipSpeed(doc, id, SE::speedPresets()[i], false); }, 5);
    page.slider(speed, {"Custom", 0.25, 16, [clip] { return clip().speed; },
                        [&doc, id](double v) { SE::setClipSpeed(doc, id, v, true); },
                        [](double v) { return formatNumber(std::string("%.2gx"), v); }, 1.0});
    QPushButton* all = page.button(speed, QString::fromUtf8("Apply speed to all clips"),
                                   [&doc, clip] { SE::applySpeedToAll(doc, clip().speed); }, "plain");
    all->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    QVBoxLayout* volume = page.section("Volume");
    std::vector<QString> volumeLabels;
    for (double v : SE::volumePresets()) volumeLabels.push_back(q(SE::volumeChipLabel(v)));
    page.chips(
        volume, volumeLabels,
        [clip] {
            const auto& presets = SE::volumePresets();
            for (std::size_t i = 0; i < presets.size(); ++i)
                if (presets[i] == clip().volume) return int(i);
            return -1;
        },
        [&doc, id](int i) { SE::setClipVolume(doc, id, SE::volumePresets()[i]); });

    QVBoxLayout* cursor = page.section("Cursor settings", QString("Change the mouse cursor in this part of the recording."));
    using F = SE::ClipFlag;
    page.toggle(cursor, "Hide mouse cursor", std::nullopt, [clip] { return clip().hideCursor; },
                [&doc, id](bool on) { SE::setClipFlag(doc, id, F::hideCursor, on); });
    page.toggle(cursor, "Smooth mouse movement", QString("Turn off where exact movement matters, such as in menus."),
                [clip] { return clip().smoothCursor; }, [&doc, id](bool on) { SE::setClipFlag(doc, id, F::smoothCursor, on); });
    page.toggle(cursor, "Direct cursor path",
                QString("Replaces wandering with one clean arc from click to click. Timing stays the same."),
                [clip] { return clip().directCursor; }, [&doc, id](bool on) { SE::setClipFlag(doc, id, F::directCursor, on); });

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 10, 0, 0);
    page.button(row, "Split at playhead", [&doc] { doc.splitAtPlayhead(); });
    QPushButton* remove = page.button(row, "Remove clip", [&doc] { doc.deleteSelection(); }, "destructive");
    row->addStretch(1);
    page.root()->addLayout(row);
    page.onRefresh([&doc, remove] { remove->setEnabled(doc.project().clips.size() >= 2); });
    page.refresh();
}

// ---- Zoom ------------------------------------------------------------------------------------

void SegmentEditorView::buildZoom() {
    EditorDocument& doc = *document_;
    const Uuid id = shown_.id;
    const ZoomSegment* found = SE::findZoom(doc.project(), id);
    if (!found) return;
    const ZoomSegment zoom = *found;
    auto current = [&doc, id]() -> ZoomSegment {
        const ZoomSegment* z = SE::findZoom(doc.project(), id);
        return z ? *z : ZoomSegment{};
    };
    ControlPage& page = *page_;
    const bool lens = zoom.style == ZoomStyle::lens;
    addHeader(page, doc, lens ? "Lens zoom" : "Zoom", [current] {
        const ZoomSegment z = current();
        return std::pair{z.start, z.end};
    });
    if (zoom.origin == ZoomOrigin::ai) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 10, 0, 0);
        row->setSpacing(8);
        row->addWidget(iconLabel(Icon::sparkle, 13, Theme::accent), 0, Qt::AlignTop);
        auto* note = new QLabel(q(SE::aiNoteText(zoom)));
        note->setWordWrap(true);
        note->setStyleSheet(white(0.7, 13));
        row->addWidget(note, 1);
        page.root()->addLayout(row);
    }

    QVBoxLayout* style = page.section("Zoom style");
    page.iconChips(style, {{"Classic", Icon::zoom}, {"Lens", Icon::lens}},
               [current] { return current().style == ZoomStyle::lens ? 1 : 0; },
               [&doc, id](int i) {
                   SE::updateZoom(doc, id, "Zoom Style", false,
                                  [i](ZoomSegment& z) { z.style = i == 1 ? ZoomStyle::lens : ZoomStyle::classic; });
               });

    QVBoxLayout* position = page.section("Zoom position");
    page.iconChips(position, {{"Auto", Icon::sparkle}, {"Manual", Icon::crosshair}},
               [current] { return current().mode == ZoomMode::manual ? 1 : 0; },
               [&doc, id](int i) {
                   SE::updateZoom(doc, id, "Zoom Position", false,
                                  [i](ZoomSegment& z) { z.mode = i == 1 ? ZoomMode::manual : ZoomMode::automatic; });
               });
    if (zoom.mode == ZoomMode::manual) {
        page.text(position,
                  lens ? "Drag the lens to place it, and its handle to change its size. Ctrl-drag to turn off snapping."
                       : "Drag the area to choose what to zoom in on, and its corners to change its size. Ctrl-drag to "
                         "turn off snapping.",
                  white(0.45, 13));
        frame_ = new FrameAimView;
        frame_->setFixedHeight(190);
        position->addWidget(frame_);
        FrameAimView* view = frame_;
        auto focus = [current] { return current().focus; };
        auto setFocus = [&doc, id](Point2 c) {
            SE::updateZoom(doc, id, "Zoom Position", true, [c](ZoomSegment& z) { z.focus = c; });
        };
        if (lens) {
            const LookSettings& look = doc.project().look;
            const Size2 pixels = doc.assets().manifest().source.pixelSize;
            const double cropAspect = pixels.height > 0 ? pixels.width * look.crop.width / (pixels.height * look.crop.height)
                                                        : 16.0 / 9.0;
            const Size2 canvas = CanvasSpec::sizeWithLongSide(look.aspect, cropAspect, 1000);
            const Rect2 rest = LayoutSolver::restFrame(canvas, look.padding, cropAspect);
            frame_->setCircleMode(
                focus, setFocus, [current] { return current().lensSize; },
                [&doc, id](double r) { SE::updateZoom(doc, id, "Lens Size", true, [r](ZoomSegment& z) { z.lensSize = r; }); },
                std::min(canvas.width, canvas.height) / std::max(1.0, rest.width), ZoomSegment::lensSizeRange.lowerBound,
                ZoomSegment::lensSizeRange.upperBound);
            frame_->setMagnification([current] { return current().level; });
        } else {
            frame_->setAreaMode(
                focus, setFocus, [current] { return SE::areaFraction(current().level); },
                [&doc, id](double f) { SE::setZoomFraction(doc, id, f); }, SE::minimumFraction, SE::maximumFraction);
        }
        page.onRefresh([view] { view->update(); });
    } else if (!SE::zoomHasClicks(zoom, doc.assets().cursorLog().clicks)) {
        page.text(position,
                  "There are no clicks in this zoom, so it has nothing to follow. Switch to Manual to choose an area.",
                  "color: rgba(255,214,10,0.8); font-size: 13px;");
    } else if (!zoom.elementRect) {
        page.text(position, "Follows your clicks and the cursor.", white(0.45, 13));
    } else {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(iconLabel(Icon::viewfinder, 14, Theme::accent), 0, Qt::AlignTop);
        auto* framed = new QLabel("Framed to the control you clicked.");
        framed->setWordWrap(true);
        framed->setStyleSheet(white(0.6, 13));
        row->addWidget(framed, 1);
        position->addLayout(row);
        page.button(position, "Aim at the pointer instead", [&doc, id] {
            SE::updateZoom(doc, id, "Aim at Pointer", false, [](ZoomSegment& z) { z.elementRect.reset(); });
        }, "plain");
    }

    QVBoxLayout* size = lens ? page.section("Lens", QString("How big the lens is, and how much it magnifies."))
                             : page.section("Zoom size", QString("How much of the frame stays in view. Smaller areas zoom in further."));
    const double defaultLevel = doc.project().look.defaultZoomLevel;
    if (lens) {
        page.slider(size, {"Lens size", ZoomSegment::lensSizeRange.lowerBound, ZoomSegment::lensSizeRange.upperBound,
                           [current] { return current().lensSize; },
                           [&doc, id](double v) { SE::updateZoom(doc, id, "Lens Size", true, [v](ZoomSegment& z) { z.lensSize = v; }); },
                           [](double v) { return formatNumber(std::string("%.0f%%"), v * 100); }, ZoomSegment::defaultLensSize});
        page.slider(size, {"Magnification", ZoomSegment::levelRange.lowerBound, ZoomSegment::levelRange.upperBound,
                           [current] { return current().level; },
                           [&doc, id](double v) { SE::updateZoom(doc, id, "Zoom Level", true, [v](ZoomSegment& z) { z.level = v; }); },
                           [](double v) { return formatNumber(std::string("%.1f\u00d7"), shownZoomLevel(v)); }, defaultLevel});
    } else {
        page.slider(size, {"Zoom area", SE::minimumFraction, SE::maximumFraction,
                           [current] { return SE::areaFraction(current().level); },
                           [&doc, id](double f) { SE::setZoomFraction(doc, id, f); }, SE::areaLabel,
                           1 / std::max(0.01, defaultLevel)});
    }
    page.button(size, "Apply size to all zooms", [&doc, id] { SE::applyZoomSizeToAll(doc, id); }, "plain");

    QVBoxLayout* instant = page.section("Instant animation");
    page.toggle(instant, "Instant animation", QString("If enabled, the zoom is applied instantly, without any animation."),
                [current] { return current().instant; },
                [&doc, id](bool on) { SE::updateZoom(doc, id, "Instant Animation", true, [on](ZoomSegment& z) { z.instant = on; }); });

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 10, 0, 0);
    page.button(row, zoom.isEnabled ? "Disable" : "Enable", [&doc, id] {
        SE::updateZoom(doc, id, "Toggle Zoom", false, [](ZoomSegment& z) { z.isEnabled = !z.isEnabled; });
    });
    page.button(row, "Remove", [&doc] { doc.deleteSelection(); }, "destructive");
    row->addStretch(1);
    page.root()->addLayout(row);
    page.refresh();
}

// ---- Layout ----------------------------------------------------------------------------------

void SegmentEditorView::buildLayout() {
    EditorDocument& doc = *document_;
    const Uuid id = shown_.id;
    const LayoutSegment* found = SE::findLayout(doc.project(), id);
    if (!found) return;
    const LayoutSegment segment = *found;
    auto current = [&doc, id]() -> LayoutSegment {
        const LayoutSegment* l = SE::findLayout(doc.project(), id);
        return l ? *l : LayoutSegment{};
    };
    ControlPage& page = *page_;
    addHeader(page, doc, "Layout", [current] {
        const LayoutSegment l = current();
        return std::pair{l.start, l.end};
    });
    QVBoxLayout* section = page.section("Layout", QString("Changes between layouts animate automatically."));
    static const CameraLayout layouts[] = {CameraLayout::overlay, CameraLayout::fullscreen, CameraLayout::split,
                                           CameraLayout::screenOnly};
    std::vector<QString> labels;
    for (CameraLayout l : layouts) labels.push_back(q(SE::layoutLabel(l)));
    page.chips(
        section, labels,
        [current] {
            for (int i = 0; i < 4; ++i)
                if (layouts[i] == current().layout) return i;
            return -1;
        },
        // One to a row: "Fullscreen camera" needs more than half the card's width.
        [&doc, id](int i) { SE::setLayout(doc, id, layouts[i]); }, 1);
    if (segment.layout == CameraLayout::split)
        page.slider(section, {"Camera share", 0.25, 0.6, [current] { return current().splitCameraFraction; },
                              [&doc, id](double v) { SE::setSplitShare(doc, id, v); }, {}, 0.35});
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 10, 0, 0);
    page.button(row, "Remove", [&doc] { doc.deleteSelection(); }, "destructive");
    row->addStretch(1);
    page.root()->addLayout(row);
    page.refresh();
}

// ---- Typing ----------------------------------------------------------------------------------

void SegmentEditorView::buildTyping() {
    EditorDocument& doc = *document_;
    const std::int64_t index = shown_.index;
    const auto& all = doc.typingSuggestions();
    if (index < 0 || index >= static_cast<std::int64_t>(all.size())) return;
    const TypingSuggestion suggestion = all[index];
    ControlPage& page = *page_;
    addHeader(page, doc, "Typing", [suggestion] { return std::pair{suggestion.range.start, suggestion.range.end}; });
    QVBoxLayout* section = page.section("Speed up typing", q(SE::typingSubtitle(suggestion)));
    page.slider(section, {"Speed", 1.25, 8, [this] { return typingSpeed_; },
                          [this](double v) {
                              typingSpeed_ = v;
                              page_->refresh();
                          },
                          [](double v) { return formatNumber(std::string("%.2gx"), v); }, suggestion.suggestedSpeed});
    // One button to a line: side by side they are wider than the card.
    auto* row = new QVBoxLayout;
    row->setSpacing(8);
    QPushButton* apply = page.button(row, "Apply suggestion", [this, &doc, suggestion] {
        const double speed = typingSpeed_;
        doc.speedUpTyping(suggestion, speed);
        SE::close(doc);
    });
    apply->setObjectName("prominent");
    apply->setStyleSheet(QString("background: %1; color: %2; border: none; border-radius: 7px; padding: 6px 10px; "
                                 "font-weight: 600;")
                             .arg(Theme::accent.name(), Theme::onAccent.name()));
    page.button(row, "Apply to all typing parts", [this, &doc] {
        const double speed = typingSpeed_;
        doc.speedUpAllTyping(speed);
        SE::close(doc);
    });
    for (int i = 0; i < row->count(); ++i) row->setAlignment(row->itemAt(i)->widget(), Qt::AlignLeft);
    section->addLayout(row);
    page.refresh();
}

// ---- Mask ------------------------------------------------------------------------------------

void SegmentEditorView::buildMask() {
    EditorDocument& doc = *document_;
    const Uuid id = shown_.id;
    const MaskSegment* found = SE::findMask(doc.project(), id);
    if (!found) return;
    const MaskSegment mask = *found;
    auto current = [&doc, id]() -> MaskSegment {
        const MaskSegment* m = SE::findMask(doc.project(), id);
        return m ? *m : MaskSegment{};
    };
    ControlPage& page = *page_;
    addHeader(page, doc, mask.kind == MaskKind::highlight ? "Highlight" : "Mask", [current] {
        const MaskSegment m = current();
        return std::pair{m.start, m.end};
    });
    QVBoxLayout* type = page.section("Type", q(SE::maskTypeSubtitle(mask)));
    static const MaskKind kinds[] = {MaskKind::blur, MaskKind::solid, MaskKind::highlight};
    page.chips(
        type, {"Blur", "Solid", "Highlight"},
        [current] {
            for (int i = 0; i < 3; ++i)
                if (kinds[i] == current().kind) return i;
            return -1;
        },
        [&doc, id](int i) { SE::updateMask(doc, id, "Mask Type", [i](MaskSegment& m) { m.kind = kinds[i]; }); });

    if (mask.isMoving()) {
        QVBoxLayout* moving = page.section(mask.isAutoRedaction ? "Found on screen" : "Moving areas",
                                           q(SE::movingAreasSubtitle(mask.regions.size())));
        for (const MaskRegion& region : mask.regions) {
            auto* row = new QHBoxLayout;
            row->setSpacing(8);
            row->addWidget(iconLabel(Icon::dashedBox, 12, QColor::fromRgbF(1, 1, 1, 0.6)));
            auto* label = new QLabel(q(region.label.value_or("Area")));
            label->setStyleSheet("color: rgba(255,255,255,0.94); font-size: 12.5px;");
            row->addWidget(label);
            row->addStretch(1);
            auto* count = new QLabel(q(SE::positionsText(region.keyframes.size())));
            count->setStyleSheet(white(0.38, 11));
            row->addWidget(count);
            moving->addLayout(row);
        }
        page.button(moving, "Use one fixed area instead", [&doc, id] { SE::useFixedArea(doc, id); }, "plain");
    }

    QVBoxLayout* area = page.section("Area", QString(mask.isMoving() ? "The moving areas above are used instead of this one."
                                                                     : "Drag the rectangle or its corners."));
    frame_ = new FrameAimView;
    frame_->setFixedHeight(190);
    frame_->setInactive(mask.isMoving());
    area->addWidget(frame_);
    FrameAimView* view = frame_;
    frame_->setRectMode([current] { return current().rect; }, [&doc, id](Rect2 r) {
        SE::updateMask(doc, id, "Mask Area", [r](MaskSegment& m) { m.rect = r; });
    });
    page.onRefresh([view] { view->update(); });
    auto setter = [&doc, id](const char* name, double MaskSegment::*field) {
        return [&doc, id, name, field](double v) { SE::updateMask(doc, id, name, [field, v](MaskSegment& m) { m.*field = v; }); };
    };
    auto percent = [](double v) { return formatNumber(std::string("%.0f%%"), v * 100); };
    if (mask.kind == MaskKind::blur)
        page.slider(area, {"Strength", 0.005, 0.06, [current] { return current().blurRadius; },
                           setter("Blur Strength", &MaskSegment::blurRadius), SE::thousandthsText, 0.02});
    if (mask.kind == MaskKind::highlight)
        page.slider(area, {"Dim", 0.1, 0.95, [current] { return current().opacity; },
                           setter("Highlight Dim", &MaskSegment::opacity), percent, 0.65});
    page.slider(area, {"Corner radius", 0, 0.5, [current] { return current().cornerRadius; },
                       setter("Mask Corners", &MaskSegment::cornerRadius), percent, 0.15});
    if (mask.kind == MaskKind::blur) {
        QLabel* note = page.text(page.root(), "Weak blurs of text can sometimes be reversed. For secrets, Solid is safest.",
                                 white(0.45, 12));
        note->setContentsMargins(0, 10, 0, 0);
    }
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 10, 0, 0);
    page.button(row, "Remove", [&doc] { doc.deleteSelection(); }, "destructive");
    row->addStretch(1);
    page.root()->addLayout(row);
    page.refresh();
}

}  // namespace qm
