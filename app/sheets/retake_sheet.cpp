#include "app/sheets/retake_sheet.hpp"

#include <QApplication>
#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <cmath>

#include "app/look/icons.hpp"
#include "app/look/theme.hpp"
#include "app/sheets/editor_sheets.hpp"
#include "app/sheets/sheet_controls.hpp"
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
    auto* label = new QLabel(text.toUpper(), parent);
    label->setStyleSheet(QString("color: %1; font-size: 11px; font-weight: 600; letter-spacing: 0.9px; background: transparent;")
                             .arg(Theme::textTertiary.name(QColor::HexArgb)));
    return label;
}

// One line of the explanation: a symbol in a fixed column, then the wrapped text.
QWidget* explanationLine(Icon symbol, const QString& text, QWidget* parent, QLabel** textLabel = nullptr) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* icon = iconLabel(symbol, 14, Theme::textSecondary, row);
    auto* label = new QLabel(text, row);
    label->setWordWrap(true);
    const QString colour = Theme::textSecondary.name(QColor::HexArgb);
    label->setStyleSheet(QString("color: %1; font-size: 12.5px;").arg(colour));
    layout->addWidget(icon, 0, Qt::AlignTop);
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

RetakeSheet::RetakeSheet(const SheetHost& host)
    : SheetFrame("Retake a part",
                 "Record that part again and drop it in. Your cuts, zooms and other edits around it stay as they are.",
                 host.window),
      window_(host.window),
      document_(host.document),
      preview_(*host.preview) {
    startRetake = host.startRetake;
    const std::optional<RecordingManifest::SourceKind> kind = sourceKind((*document_).package());
    const bool refused =
        kind == RecordingManifest::SourceKind::imported || kind == RecordingManifest::SourceKind::demo;

    // Part to replace, on a card as the inspector's sections are.
    auto* card = new QFrame(this);
    card->setObjectName("retakeSection");
    card->setStyleSheet(QString("#retakeSection { background: %1; border: 1px solid %2; border-radius: 12px; }")
                            .arg(Theme::elevated.name(QColor::HexArgb), Theme::hairline.name(QColor::HexArgb)));
    auto* section = new QVBoxLayout(card);
    section->setContentsMargins(14, 12, 14, 12);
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
    addContent(card);

    // Why a retake cannot be made here, in place of the explanation of one.
    refusal_ = nullptr;
    QWidget* refusal = sheetIconLine(Icon::warning, "Retakes need a screen recording made in Quillmere.", 12,
                                     QColor(255, 214, 10), this, &refusal_);
    refusal_->setWordWrap(true);
    refusal->setVisible(refused);
    addContent(refusal);

    // What happens.
    auto* explanationBox = new QWidget(this);
    explanationBox->setVisible(!refused);
    auto* explanation = new QVBoxLayout(explanationBox);
    explanation->setContentsMargins(0, 0, 0, 0);
    explanation->setSpacing(6);
    const QString what = kind == RecordingManifest::SourceKind::window ? "the same window" : "the same screen";
    explanation->addWidget(explanationLine(Icon::record,
                                           "Quillmere records " + what + " again, with the same camera and microphone.",
                                           this, &sourceLine_));
    explanation->addWidget(explanationLine(Icon::stop,
                                           "Press Stop when you're done. The new take can be longer or shorter.", this));
    explanation->addWidget(explanationLine(Icon::sparkle,
                                           "Edits inside the part are replaced. New zooms are made from your new clicks.",
                                           this));
    addContent(explanationBox);

    // Buttons.
    undo_ = plainButton("Undo last retake\u2026", this);
    undo_->setVisible(RetakeSplicer::hasBackup((*document_).package()));
    connect(undo_, &QPushButton::clicked, this, [this] { undoLastRetake(); });
    record_ = mainButton("Record new take", Theme::record);
    connect(record_, &QPushButton::clicked, this, [this] { recordNewTake(); });
    addButtonRow({undo_}, {dismissButton("Cancel"), record_});
    record_->setProperty("refused", refused);

    suggestRange();
}

double RetakeSheet::duration() const { return (*document_).project().outputDuration(); }

void RetakeSheet::showEvent(QShowEvent* event) {
    suggestRange();
    SheetFrame::showEvent(event);
}

void RetakeSheet::suggestRange() {
    const EditorDocument& document = (*document_);
    std::optional<Uuid> clip;
    if (document.selection().kind == Selection::Kind::clip) clip = document.selection().id;
    range_ = RetakeRange::suggested(document.project(), clip, preview_.currentTime());
    refresh();
}

void RetakeSheet::usePlayheadAsStart() {
    range_.usePlayheadAsStart(preview_.currentTime());
    refresh();
}

void RetakeSheet::previewPart() {
    PreviewEngine& preview = preview_;
    preview.seek(range_.start);
    if (preview.isPlaying()) {
        preview.pause();
    } else {
        preview.play();
    }
}

void RetakeSheet::recordNewTake() {
    const TimeRange source = range_.sourceRange((*document_).project().clips);
    const ProjectPackage package = (*document_).package();
    QPointer<QWidget> window(window_);
    std::weak_ptr<EditorDocument> document = document_;
    auto start = startRetake;
    accept();
    // After the sheet has gone: save, then hand over (the coordinator closes the editor).
    QTimer::singleShot(0, qApp, [window, document, package, source, start] {
        if (auto open = document.lock(); window && open) open->save();
        if (start) start(package, source);
    });
}

void RetakeSheet::undoLastRetake() {
    QPointer<QWidget> window(window_);
    std::weak_ptr<EditorDocument> document = document_;
    accept();
    QTimer::singleShot(0, qApp, [window, document] {
        if (auto open = document.lock(); window && open) open->undoLastRetake();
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
