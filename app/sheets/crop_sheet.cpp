#include "app/sheets/crop_sheet.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/inspector/frame_aim_view.hpp"
#include "app/look/theme.hpp"
#include "app/sheets/sheet_frame.hpp"
#include "editor/editor_document.hpp"
#include "editor/sheet_actions.hpp"
#include "core/motion/timeline_mapper.hpp"

namespace qm {

namespace {

struct Ratio {
    const char* label;
    std::optional<double> value;
};
const Ratio ratios[] = {{"Free", std::nullopt}, {"16:9", 16.0 / 9}, {"4:3", 4.0 / 3}, {"1:1", 1.0}, {"9:16", 9.0 / 16}};

}  // namespace

CropSheet::CropSheet(EditorDocument& document, QWidget* parent) : QDialog(parent), document_(document) {
    setWindowTitle("Crop");
    setWindowModality(Qt::WindowModal);
    setObjectName("cropSheet");
    setAttribute(Qt::WA_StyledBackground);
    setFixedWidth(820);
    setStyleSheet(QString("QDialog#cropSheet { background: %1; }"
                          "QLabel { color: %2; }"
                          "QPushButton { background: %3; color: %2; border: none; border-radius: 6px; padding: 5px 14px;"
                          " font-size: 13px; }"
                          "QPushButton:hover { background: %4; }"
                          "QComboBox { background: %3; color: %2; border: none; border-radius: 6px; padding: 4px 8px; }"
                          "QComboBox QAbstractItemView { background: %3; color: %2; selection-background-color: %5; }")
                      .arg(Theme::surface.name(), Theme::textPrimary.name(QColor::HexArgb), Theme::control.name(),
                           Theme::control.lighter(125).name(), Theme::accent.darker(160).name()));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(24, 24, 24, 24);
    v->setSpacing(14);

    auto* header = new QHBoxLayout;
    auto* title = sheetTitle("Crop");
    header->addWidget(title);
    header->addStretch(1);
    auto* ratioLabel = new QLabel("Ratio");
    ratioLabel->setStyleSheet("color: rgba(255,255,255,0.6);");
    header->addWidget(ratioLabel);
    ratio_ = new QComboBox;
    ratio_->setAccessibleName("Ratio");
    for (const Ratio& r : ratios) ratio_->addItem(r.label);
    ratio_->setFixedWidth(180 - ratioLabel->sizeHint().width() - 6);
    connect(ratio_, &QComboBox::currentIndexChanged, this, [this](int i) { setAspectIndex(i); });
    header->addWidget(ratio_);
    v->addLayout(header);

    auto* note = new QLabel(
        "Keeps only part of the recording. This doesn't change the video's aspect ratio, which is set above the preview.");
    note->setWordWrap(true);
    note->setStyleSheet("color: rgba(255,255,255,0.5); font-size: 12px;");
    v->addWidget(note);

    frame_ = new FrameAimView;
    frame_->setFixedHeight(420);
    v->addWidget(frame_);

    auto* bottom = new QHBoxLayout;
    readout_ = new QLabel;
    readout_->setObjectName("cropReadout");
    readout_->setStyleSheet("color: rgba(255,255,255,0.6); font-family: monospace; font-size: 13px;");
    bottom->addWidget(readout_);
    bottom->addStretch(1);
    auto* resetButton = new QPushButton("Reset");
    resetButton->setAutoDefault(false);
    connect(resetButton, &QPushButton::clicked, this, [this] { reset(); });
    bottom->addWidget(resetButton);
    auto* cancel = new QPushButton("Cancel");
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    bottom->addWidget(cancel);
    auto* done = new QPushButton("Done");
    done->setObjectName("sheetMainButton");
    done->setDefault(true);
    done->setStyleSheet(QString("QPushButton { background: %1; color: %2; font-weight: 600; }")
                            .arg(Theme::accent.name(), Theme::onAccent.name()));
    connect(done, &QPushButton::clicked, this, [this] { apply(); });
    bottom->addWidget(done);
    v->addLayout(bottom);

    // The stored crop and the frame under the playhead.
    setRect(document_.project().look.crop);
    setAspectIndex(0);
    const double source = TimelineMapper(document_.project().clips).sourceAtOutput(document_.preview().currentTime()).time;
    std::weak_ptr<bool> alive = alive_;
    document_.frameImageAtSource(source, [this, alive](std::optional<QImage> image) {
        if (alive.expired()) return;
        frame_->setImage(std::move(image));
    });
}

CropSheet::~CropSheet() { alive_.reset(); }

void CropSheet::setRect(const Rect2& rect) {
    rect_ = rect;
    frame_->update();
    readout_->setText(readout());
}

void CropSheet::setAspectIndex(int index) {
    if (index < 0 || index >= int(std::size(ratios))) return;
    aspect_ = ratios[index].value;
    // The frame's drawn proportions stand for the recording's pixels, so the ratio of the kept
    // pixels is the ratio the rectangle is held to.
    frame_->setRectMode([this] { return rect_; }, [this](Rect2 r) { setRect(r); }, aspect_);
    if (ratio_->currentIndex() != index) ratio_->setCurrentIndex(index);
}

QString CropSheet::readout() const {
    const Size2 pixels = document_.assets().manifest().source.pixelSize;
    return QString::fromStdString(CropTexts::readout(pixels.width, pixels.height, rect_));
}

void CropSheet::reset() { setRect(Rect2::unit); }

void CropSheet::apply() {
    CropTexts::apply(document_, rect_);
    accept();
}

}  // namespace qm
