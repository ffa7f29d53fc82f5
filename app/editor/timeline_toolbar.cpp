#include "app/editor/timeline_toolbar.hpp"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSlider>

#include "ai/ai_service_client.hpp"
#include "app/editor/ai_magic_views.hpp"
#include "app/look/icon_button.hpp"
#include "app/look/text_label.hpp"
#include "app/look/icons.hpp"
#include "app/look/theme.hpp"
#include "editor/editor_document.hpp"
#include "editor/preview_engine.hpp"
#include "editor/preview_layout.hpp"
#include "export/retake_splicer.hpp"

namespace qm {

namespace {

IconButton* addPill(EditorIcon icon, const QString& title, const QColor& tint, QWidget* parent) {
    auto* b = new IconButton(icon, title, parent);
    b->setIconSize(13);
    b->setPadding(9);
    b->setColors(tint, Theme::textPrimary);
    b->setBackground(Qt::transparent, Theme::hairline, 7);
    return b;
}

QLabel* readout(int weight, const QColor& color, QWidget* parent) {
    return makeTextLabel(QString(), QFont("DejaVu Sans Mono"), 12, weight, color, parent);
}

void styleToggle(IconButton* b, bool on) {
    b->setColors(on ? Theme::onAccent : Theme::textPrimary, on ? Theme::onAccent : Theme::textPrimary);
    b->setBackground(on ? Theme::accent : Theme::control, {}, 7);
}

}  // namespace

TimelineToolbar::TimelineToolbar(EditorDocument& document, PreviewEngine& engine, std::function<bool()> aiReady,
                                 QWidget* parent)
    : QWidget(parent), document_(document), engine_(engine), aiReady_(std::move(aiReady)) {
    setFixedHeight(height);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 16, 8);
    row->setSpacing(0);

    // Edit tools.
    auto* tools = new QHBoxLayout;
    tools->setSpacing(6);
    cut_ = new IconButton(EditorIcon::scissors, "Split", this);
    cut_->setIconSize(13);
    cut_->setPadding(10);
    cut_->setToolTip("Cut tool. Click a clip to cut it, hold Alt to cut temporarily, or press C to cut at the playhead.");
    connect(cut_, &QAbstractButton::clicked, this, [this] {
        document_.setFlag(EditorDocument::Flag::cutMode, !document_.cutMode());
        refresh();
    });
    tools->addWidget(cut_);
    auto* separator = new QWidget(this);
    separator->setFixedSize(1, 18);
    separator->setStyleSheet(QString("background: %1;").arg(Theme::hairline.name(QColor::HexArgb)));
    tools->addSpacing(2);
    tools->addWidget(separator);
    tools->addSpacing(2);
    struct Add {
        EditorIcon icon;
        const char* title;
        QColor tint;
        std::function<void(EditorDocument&)> action;
    };
    const Add adds[] = {
        {EditorIcon::zoom, "Zoom", Theme::nsBlue, [](EditorDocument& d) { d.addZoom(ZoomStyle::classic); }},
        {EditorIcon::lens, "Lens", Theme::nsCyan, [](EditorDocument& d) { d.addZoom(ZoomStyle::lens); }},
        {EditorIcon::mask, "Mask", Theme::nsPink, [](EditorDocument& d) { d.addMask(MaskKind::blur); }},
        {EditorIcon::highlight, "Highlight", Theme::nsAmber,
         [](EditorDocument& d) { d.addMask(MaskKind::highlight); }},
        {EditorIcon::layout, "Layout", Theme::nsViolet, [](EditorDocument& d) { d.addLayout(); }},
    };
    for (const Add& add : adds) {
        auto* b = addPill(add.icon, add.title, add.tint, this);
        const QString lower = QString(add.title).toLower();
        b->setToolTip("Add a " + lower + " at the playhead");
        b->setAccessibleName("Add " + lower);
        connect(b, &QAbstractButton::clicked, this, [this, action = add.action] { action(document_); });
        tools->addWidget(b);
        titled_.push_back(b);
        if (add.icon == EditorIcon::layout) layout_ = b;
    }
    auto* callout = addPill(EditorIcon::callout, "Callout", Theme::nsLime, this);
    callout->setTrailingIcon(EditorIcon::chevronDown);
    callout->setToolTip("Add a step badge, label, box or arrow at the playhead");
    callout->setAccessibleName("Add callout");
    connect(callout, &QAbstractButton::clicked, this, [this, callout] {
        QMenu menu(this);
        menu.addAction(menuIcon(Icon::callout), "Step badge", this, [this] { document_.addCallout(CalloutKind::badge); });
        menu.addAction(menuIcon(Icon::quote), "Label", this, [this] { document_.addCallout(CalloutKind::label); });
        menu.addAction(menuIcon(Icon::dashedBox), "Box", this, [this] { document_.addCallout(CalloutKind::box); });
        menu.addAction(menuIcon(Icon::arrowUpLeft), "Arrow", this, [this] { document_.addCallout(CalloutKind::arrow); });
        menu.addSeparator();
        menu.addAction(menuIcon(Icon::listNumber), "Number every click", this, [this] { document_.numberEveryClick(); })
            ->setEnabled(!document_.assets().cursorLog().isEmpty());
        menu.exec(callout->mapToGlobal(QPoint(0, -menu.sizeHint().height() - 4)));
    });
    tools->addWidget(callout);
    titled_.push_back(callout);
    auto* tidy = addPill(EditorIcon::tidy, "Tidy", Theme::textPrimary, this);
    tidy->setTrailingIcon(EditorIcon::chevronDown);
    tidy->setToolTip("Tighten pauses, hide secrets, number clicks, retake a part");
    tidy->setAccessibleName("Tidy up");
    connect(tidy, &QAbstractButton::clicked, this, [this, tidy] {
        QMenu menu(this);
        const bool hasCursor = !document_.assets().cursorLog().isEmpty();
        menu.addAction(menuIcon(Icon::tighten), "Tighten pauses…", this, [this] {
            document_.setFlag(EditorDocument::Flag::showTighten, true);
        });
        menu.addAction(menuIcon(Icon::eyeWarning), "Hide secrets on screen…", this, [this] {
            document_.setFlag(EditorDocument::Flag::showRedact, true);
        })
            ->setEnabled(document_.assets().manifest().tracks.screen.has_value());
        menu.addSeparator();
        menu.addAction(menuIcon(Icon::listNumber), "Number every click", this, [this] { document_.numberEveryClick(); })->setEnabled(hasCursor);
        menu.addAction(menuIcon(Icon::viewfinder), "Frame zooms to clicked controls", this, [this] { document_.frameZoomsToClickedControls(); })
            ->setEnabled(!document_.elements().empty());
        const auto& clips = document_.project().clips;
        const bool allDirect = std::all_of(clips.begin(), clips.end(), [](const Clip& c) { return c.directCursor; });
        QAction* direct = menu.addAction(menuIcon(Icon::curvePath), "Direct cursor paths", this,
                                         [this, allDirect] { document_.setDirectCursorPaths(!allDirect); });
        direct->setCheckable(true);
        direct->setChecked(allDirect);
        direct->setEnabled(hasCursor);
        menu.addSeparator();
        menu.addAction(menuIcon(Icon::record), "Retake a part…", this, [this] {
            document_.setFlag(EditorDocument::Flag::showRetake, true);
        });
        if (RetakeSplicer::hasBackup(document_.package()))
            menu.addAction(menuIcon(Icon::undoCircle), "Undo last retake…", this, [this] { document_.undoLastRetake(); });
        menu.exec(tidy->mapToGlobal(QPoint(0, -menu.sizeHint().height() - 4)));
    });
    tools->addWidget(tidy);
    titled_.push_back(tidy);
    tools->addSpacing(4);
    aiSlot_ = new QWidget(this);
    aiSlot_->setObjectName("aiMagicSlot");
    aiSlot_->setAttribute(Qt::WA_TransparentForMouseEvents);
    aiSlot_->installEventFilter(this);
    tools->addWidget(aiSlot_, 0, Qt::AlignVCenter);
    ai_ = new AIMagicButton([this] {
        if (onAIMagic) onAIMagic();
    }, this);
    ai_->setObjectName("aiMagicButton");
    ai_->lower();
    row->addLayout(tools);
    row->addStretch(1);
    row->addSpacing(12);

    // Transport.
    auto* transport = new QHBoxLayout;
    transport->setSpacing(14);
    time_ = readout(500, Theme::textPrimary, this);
    auto* previous = new IconButton(EditorIcon::previous, QString(), this);
    previous->setIconSize(12);
    previous->setPadding(4);
    previous->setToolTip("Previous edit");
    connect(previous, &QAbstractButton::clicked, this, [this] { jumpToEdit(false); });
    play_ = new IconButton(EditorIcon::play, QString(), this);
    play_->setCircle(true);
    play_->setFixedHeightHint(34);
    play_->setIconSize(14);
    play_->setColors(Theme::onAccent, Theme::onAccent);
    play_->setBackground(Theme::accent);
    play_->setToolTip("Play / pause (Space)");
    connect(play_, &QAbstractButton::clicked, this, [this] {
        engine_.isPlaying() ? engine_.pause() : engine_.play();
    });
    auto* next = new IconButton(EditorIcon::next, QString(), this);
    next->setIconSize(12);
    next->setPadding(4);
    next->setToolTip("Next edit");
    connect(next, &QAbstractButton::clicked, this, [this] { jumpToEdit(true); });
    duration_ = readout(400, Theme::textTertiary, this);
    transport->addWidget(time_);
    transport->addWidget(previous);
    transport->addWidget(play_);
    transport->addWidget(next);
    transport->addWidget(duration_);
    row->addLayout(transport);
    row->addSpacing(12);
    row->addStretch(1);

    // View controls.
    auto* view = new QHBoxLayout;
    view->setSpacing(10);
    waveform_ = new IconButton(EditorIcon::waveform, QString(), this);
    waveform_->setIconSize(13);
    waveform_->setPadding(8);
    waveform_->setToolTip("Show audio waveform");
    connect(waveform_, &QAbstractButton::clicked, this, [this] {
        document_.setFlag(EditorDocument::Flag::showWaveform, !document_.showWaveform());
        refresh();
    });
    view->addWidget(waveform_);
    speed_ = new IconButton(EditorIcon::play, "1×", this);
    speed_->setIconSize(0);
    speed_->setPadding(8);
    speed_->setFixedHeightHint(26);
    speed_->setBackground(Theme::control, {}, 7);
    speed_->setToolTip("Preview playback speed");
    connect(speed_, &QAbstractButton::clicked, this, [this] {
        QMenu menu(this);
        for (double rate : {0.5, 1.0, 1.5, 2.0}) {
            QAction* a = menu.addAction(QString::fromStdString(PreviewLayout::rateLabel(rate)), this,
                                        [this, rate] { engine_.setPlaybackRate(rate); });
            a->setCheckable(true);
            a->setChecked(engine_.playbackRate() == rate);
        }
        menu.exec(speed_->mapToGlobal(QPoint(0, -menu.sizeHint().height() - 4)));
    });
    view->addWidget(speed_);
    auto* zoomOut = new IconButton(EditorIcon::zoomOut, QString(), this);
    zoomOut->setIconSize(12);
    zoomOut->setPadding(0);
    zoomOut->setColors(Theme::textTertiary, Theme::textTertiary);
    zoomOut->setEnabled(true);
    zoomOut->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The two marks at the ends of the zoom slider are pictures, not buttons.
    zoomOut->setFocusPolicy(Qt::NoFocus);
    zoomOut->setAccessibleName("Zoomed out");
    view->addWidget(zoomOut);
    zoom_ = new QSlider(Qt::Horizontal, this);
    zoom_->setRange(0, 1000);
    zoom_->setFixedWidth(96);
    zoom_->setAccessibleName("Timeline zoom");
    connect(zoom_, &QSlider::valueChanged, this, [this](int value) {
        if (onTimelineZoom) onTimelineZoom(value / 1000.0, false);
    });
    view->addWidget(zoom_);
    auto* zoomIn = new IconButton(EditorIcon::zoomIn, QString(), this);
    zoomIn->setIconSize(12);
    zoomIn->setPadding(0);
    zoomIn->setColors(Theme::textTertiary, Theme::textTertiary);
    zoomIn->setAttribute(Qt::WA_TransparentForMouseEvents);
    zoomIn->setFocusPolicy(Qt::NoFocus);
    zoomIn->setAccessibleName("Zoomed in");
    view->addWidget(zoomIn);
    auto* fit = new IconButton(EditorIcon::play, "Fit", this);
    fit->setIconSize(0);
    fit->setPadding(2);
    fit->setColors(Theme::textSecondary, Theme::textSecondary);
    connect(fit, &QAbstractButton::clicked, this, [this] {
        const bool moved = zoom_->value() != 0;
        {
            const QSignalBlocker quiet(zoom_);
            zoom_->setValue(0);
        }
        if (onTimelineZoom) onTimelineZoom(0, true);
        if (moved && onTimelineZoom) onTimelineZoom(0, false);
    });
    view->addWidget(fit);
    row->addLayout(view);
    refresh();
}

void TimelineToolbar::refresh() {
    styleToggle(cut_, document_.cutMode());
    styleToggle(waveform_, document_.showWaveform());
    layout_->setVisible(document_.assets().hasCamera());
    speed_->setText(QString::fromStdString(PreviewLayout::rateLabel(engine_.playbackRate())));
    speed_->updateGeometry();
    refreshAIStatus();
    refreshTransport();
}

void TimelineToolbar::refreshAIStatus() {
    if (ai_->model().status() != document_.aiStatus()) ai_->setStatus(document_.aiStatus());
    ai_->setServiceReady(aiReady_ && aiReady_());
    placeAIButton();
}

void TimelineToolbar::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) refreshAIStatus();
}

void TimelineToolbar::placeAIButton() {
    const QSize size = ai_->sizeHint();
    const int pillWidth = size.width() - static_cast<int>(AIMagicButtonModel::reachLeft + AIMagicButtonModel::reachRight);
    const QSize slot(pillWidth, static_cast<int>(AIMagicButtonModel::height));
    if (aiSlot_->minimumSize() != slot) aiSlot_->setFixedSize(slot);
    const QPoint origin = aiSlot_->geometry().topLeft() -
                          QPoint(static_cast<int>(AIMagicButtonModel::reachLeft), static_cast<int>(AIMagicButtonModel::reachTop));
    ai_->setGeometry(QRect(origin, size));
}

bool TimelineToolbar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == aiSlot_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) placeAIButton();
    return QWidget::eventFilter(watched, event);
}

void TimelineToolbar::refreshTransport() {
    time_->setText(QString::fromStdString(formatTime(engine_.currentTime(), true)));
    duration_->setText(QString::fromStdString(formatTime(engine_.duration(), true)));
    play_->setIcon(engine_.isPlaying() ? EditorIcon::pause : EditorIcon::play);
}

void TimelineToolbar::jumpToEdit(bool forward) {
    const auto points = PreviewLayout::editPoints(document_.project());
    engine_.seek(PreviewLayout::jumpTarget(points, engine_.currentTime(), engine_.duration(), forward));
}

void TimelineToolbar::applyCompact() {
    cut_->setShowTitle(!compact_);
    for (IconButton* b : titled_) {
        b->setShowTitle(!compact_);
        b->setPadding(compact_ ? 8 : 9);
    }
}

void TimelineToolbar::resizeEvent(QResizeEvent*) {
    const bool compact = PreviewLayout::isCompactToolbar(width());
    if (compact != compact_) {
        compact_ = compact;
        applyCompact();
    }
}

void TimelineToolbar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Theme::surface);
}

}  // namespace qm
