#include "app/sheets/retake_sheet.hpp"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <cmath>

#include "app/editor/editor_window.hpp"
#include "app/shell/app_coordinator.hpp"
#include "app/shell/theme.hpp"
#include "editor/editor_document.hpp"
#include "editor/preview_engine.hpp"
#include "export/retake_splicer.hpp"

namespace qm {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// The recording's source kind, or none when its manifest cannot be read.
std::optional<RecordingManifest::SourceKind> sourceKind(const ProjectPackage& package) {
    try {
        return package.loadManifest().source.kind;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QLabel* sectionTitle(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet("font-size: 12px; font-weight: 600;");
    return label;
}

// One line of the explanation: a symbol in a fixed column, then the wrapped text.
QWidget* explanationLine(const QString& symbol, const QString& text, QWidget* parent, QLabel** textLabel = nullptr) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* icon = new QLabel(symbol, row);
    icon->setFixedWidth(16);
    icon->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    auto* label = new QLabel(text, row);
    label->setWordWrap(true);
    const QString colour = Theme::textSecondary.name(QColor::HexArgb);
    icon->setStyleSheet(QString("color: %1; font-size: 12.5px;").arg(colour));
    label->setStyleSheet(QString("color: %1; font-size: 12.5px;").arg(colour));
    layout->addWidget(icon);
    layout->addWidget(label, 1);
    if (textLabel) *textLabel = label;
    return row;
}

QPushButton* plainButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setStyleSheet("QPushButton { background: transparent; padding: 2px 4px; font-size: 12px; }"
                          "QPushButton:hover { text-decoration: underline; }");
    return button;
}

}  // namespace

RetakeSheet::RetakeSheet(EditorWindow& window)
    : SheetFrame("Retake a part",
                 "Record that part again and drop it in. Your cuts, zooms and other edits around it stay as they are.",
                 &window),
      window_(window) {
    startRetake = [](const ProjectPackage& package, const TimeRange& range) {
        if (AppCoordinator* coordinator = AppCoordinator::shared()) coordinator->startRetake(package, range);
    };
    const std::optional<RecordingManifest::SourceKind> kind = sourceKind(window_.document().package());
    const bool refused =
        kind == RecordingManifest::SourceKind::imported || kind == RecordingManifest::SourceKind::demo;

    // Part to replace.
    auto* section = new QVBoxLayout;
    section->setSpacing(8);
    section->addWidget(sectionTitle("Part to replace", this));
    auto sliderRow = [this, section](const QString& title, QSlider*& slider, QLabel*& value) {
        auto* row = new QHBoxLayout;
        auto* label = new QLabel(title, this);
        label->setFixedWidth(44);
        slider = new QSlider(Qt::Horizontal, this);
        slider->setObjectName(title);
        value = new QLabel(this);
        value->setFixedWidth(64);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setStyleSheet("font-family: monospace; font-size: 12px;");
        row->addWidget(label);
        row->addWidget(slider, 1);
        row->addWidget(value);
        section->addLayout(row);
    };
    sliderRow("From", from_, fromValue_);
    sliderRow("To", to_, toValue_);
    connect(from_, &QSlider::valueChanged, this, [this](int v) {
        if (refreshing_) return;
        range_.moveStart(v / static_cast<double>(sliderSteps));
        refresh();
    });
    connect(to_, &QSlider::valueChanged, this, [this](int v) {
        if (refreshing_) return;
        range_.moveEnd(v / static_cast<double>(sliderSteps));
        refresh();
    });
    auto* actions = new QHBoxLayout;
    auto* playhead = plainButton("Use playhead as start", this);
    auto* preview = plainButton("Preview", this);
    connect(playhead, &QPushButton::clicked, this, [this] { usePlayheadAsStart(); });
    connect(preview, &QPushButton::clicked, this, [this] { previewPart(); });
    actions->addWidget(playhead);
    actions->addStretch(1);
    actions->addWidget(preview);
    section->addLayout(actions);
    addContent(section);

    // What happens.
    auto* explanation = new QVBoxLayout;
    explanation->setSpacing(6);
    const QString what = kind == RecordingManifest::SourceKind::window ? "the same window" : "the same screen";
    explanation->addWidget(explanationLine(QString::fromUtf8("\u25C9"),
                                           "Quillmere records " + what + " again, with the same camera and microphone.",
                                           this, &sourceLine_));
    explanation->addWidget(explanationLine(QString::fromUtf8("\u25A0"),
                                           "Press Stop when you're done. The new take can be longer or shorter.", this));
    explanation->addWidget(explanationLine(QString::fromUtf8("\u2726"),
                                           "Edits inside the part are replaced. New zooms are made from your new clicks.",
                                           this));
    addContent(explanation);

    // Buttons.
    undo_ = plainButton("Undo last retake\u2026", this);
    undo_->setVisible(RetakeSplicer::hasBackup(window_.document().package()));
    connect(undo_, &QPushButton::clicked, this, [this] { undoLastRetake(); });
    record_ = mainButton("Record new take", Theme::record);
    connect(record_, &QPushButton::clicked, this, [this] { recordNewTake(); });
    addButtonRow({undo_}, {dismissButton("Cancel"), record_});

    refusal_ = new QLabel("Retakes need a screen recording made in Quillmere.", this);
    refusal_->setWordWrap(true);
    refusal_->setStyleSheet("color: rgba(255, 255, 0, 204); font-size: 12px;");
    refusal_->setVisible(refused);
    addContent(refusal_);
    record_->setProperty("refused", refused);

    suggestRange();
}

double RetakeSheet::duration() const { return window_.document().project().outputDuration(); }

void RetakeSheet::showEvent(QShowEvent* event) {
    suggestRange();
    SheetFrame::showEvent(event);
}

void RetakeSheet::suggestRange() {
    const EditorDocument& document = window_.document();
    std::optional<Uuid> clip;
    if (document.selection().kind == Selection::Kind::clip) clip = document.selection().id;
    range_ = RetakeRange::suggested(document.project(), clip, window_.preview().currentTime());
    refresh();
}

void RetakeSheet::usePlayheadAsStart() {
    range_.usePlayheadAsStart(window_.preview().currentTime());
    refresh();
}

void RetakeSheet::previewPart() {
    PreviewEngine& preview = window_.preview();
    preview.seek(range_.start);
    if (preview.isPlaying()) {
        preview.pause();
    } else {
        preview.play();
    }
}

void RetakeSheet::recordNewTake() {
    const TimeRange source = range_.sourceRange(window_.document().project().clips);
    const ProjectPackage package = window_.document().package();
    QPointer<EditorWindow> window(&window_);
    auto start = startRetake;
    accept();
    // After the sheet has gone: save, then hand over (the coordinator closes the editor).
    QTimer::singleShot(0, qApp, [window, package, source, start] {
        if (window) window->document().save();
        if (start) start(package, source);
    });
}

void RetakeSheet::undoLastRetake() {
    QPointer<EditorWindow> window(&window_);
    accept();
    QTimer::singleShot(0, qApp, [window] {
        if (window) window->document().undoLastRetake();
    });
}

void RetakeSheet::refresh() {
    const double maximum = RetakeRange::sliderMaximum(duration());
    const int steps = static_cast<int>(std::lround(maximum * sliderSteps));
    refreshing_ = true;
    for (QSlider* slider : {from_, to_}) slider->setRange(0, steps);
    from_->setValue(static_cast<int>(std::lround(range_.start * sliderSteps)));
    to_->setValue(static_cast<int>(std::lround(range_.end * sliderSteps)));
    refreshing_ = false;
    fromValue_->setText(qs(formatTime(range_.start, true)));
    toValue_->setText(qs(formatTime(range_.end, true)));
    record_->setEnabled(range_.isLongEnough() && !record_->property("refused").toBool());
}

}  // namespace qm
