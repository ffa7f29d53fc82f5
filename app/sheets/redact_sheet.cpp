#include "app/sheets/redact_sheet.hpp"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/inspector/inspector_view.hpp"
#include "app/inspector/segment_controls.hpp"
#include "app/look/icons.hpp"
#include "app/look/theme.hpp"
#include "editor/editor_document.hpp"
#include "editor/sheet_actions.hpp"

namespace qm {

namespace {

const SensitiveKind allKinds[] = {SensitiveKind::email, SensitiveKind::apiKey, SensitiveKind::token, SensitiveKind::jwt,
                                  SensitiveKind::card};

QString textColor(const QColor& c, int px) {
    return QString("color: %1; font-size: %2px;").arg(c.name(QColor::HexArgb)).arg(px);
}

QWidget* column(QVBoxLayout*& layout) {
    auto* w = new QWidget;
    layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    return w;
}

}  // namespace

RedactSheet::RedactSheet(EditorDocument& document, QWidget* parent)
    : SheetFrame("Hide secrets on screen",
                 "Reads the text in your recording on this computer, finds secrets, and covers each one with a mask "
                 "that follows it as it moves. Nothing is uploaded.",
                 parent),
      document_(document) {

    // Choices.
    QVBoxLayout* v = nullptr;
    choices_ = column(v);
    choices_->setStyleSheet(sheetControlsStyle());
    page_ = std::make_unique<ControlPage>(v);
    QVBoxLayout* look = page_->section("Look for");
    for (SensitiveKind kind : allKinds)
        page_->toggle(look, QString::fromStdString(std::string(title(kind))), std::nullopt,
                      [this, kind] { return kinds.count(kind) > 0; },
                      [this, kind](bool on) {
                          if (on)
                              kinds.insert(kind);
                          else
                              kinds.erase(kind);
                          refresh();
                      });
    QVBoxLayout* cover = page_->section("Cover with");
    page_->chips(cover, {"Solid (safest)", "Blur"}, [this] { return style == MaskKind::blur ? 1 : 0; }, [this](int i) {
        style = i == 1 ? MaskKind::blur : MaskKind::solid;
        refresh();
    });
    earlierNote_ = page_->text(v, "Masks from an earlier scan are replaced. Masks you placed yourself are kept.",
                               textColor(Theme::textTertiary, 12));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(dismissButton("Cancel"));
    buttons->addStretch(1);
    scanButton_ = mainButton("Scan", Theme::accent);
    connect(scanButton_, &QPushButton::clicked, this, [this] { scan(); });
    buttons->addWidget(scanButton_);
    v->addLayout(buttons);
    addContent(choices_);

    // Scanning.
    scanning_ = column(v);
    scanning_->setStyleSheet(sheetControlsStyle());
    progress_ = new QProgressBar;
    progress_->setRange(0, 1000);
    progress_->setTextVisible(false);
    progress_->setFixedHeight(6);
    v->addWidget(progress_);
    progressText_ = new QLabel;
    progressText_->setStyleSheet(textColor(Theme::textSecondary, 13) + " font-family: monospace;");
    v->addWidget(progressText_);
    addContent(scanning_);

    // Result.
    result_ = column(v);
    result_->setStyleSheet(sheetControlsStyle());
    auto* resultRow = new QHBoxLayout;
    resultRow->setSpacing(8);
    resultIcon_ = new QLabel;
    resultRow->addWidget(resultIcon_, 0, Qt::AlignTop);
    resultText_ = new QLabel;
    resultText_->setWordWrap(true);
    resultRow->addWidget(resultText_, 1);
    v->addLayout(resultRow);
    page_->text(v, "Always watch the export before sharing. A scan can miss text that's small, blurry or partly hidden.",
                textColor(Theme::textTertiary, 12));
    buttons = new QHBoxLayout;
    removeButton_ = new QPushButton("Remove found masks");
    connect(removeButton_, &QPushButton::clicked, this, [this] { removeFound(); });
    buttons->addWidget(removeButton_);
    buttons->addStretch(1);
    doneButton_ = new QPushButton("Done");
    doneButton_->setStyleSheet(scanButton_->styleSheet());
    connect(doneButton_, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(doneButton_);
    v->addStretch(1);  // the buttons stay at the foot, where the scan button was
    v->addLayout(buttons);
    addContent(result_, 1);

    std::weak_ptr<bool> alive = alive_;
    document_.observe([this, alive](EditorDocument::Field field) {
        if (alive.expired()) return;
        if (field == EditorDocument::Field::scanProgress || field == EditorDocument::Field::project) refresh();
    });
    refresh();
}

RedactSheet::~RedactSheet() { alive_.reset(); }

void RedactSheet::refresh() {
    const auto p = document_.scanProgress();
    result_->setVisible(found.has_value());
    scanning_->setVisible(!found && p.has_value());
    choices_->setVisible(!found && !p);
    if (found) {
        const QColor ink = *found > 0 ? Theme::accent : Theme::textSecondary;
        resultIcon_->setPixmap(iconPixmap(*found > 0 ? Icon::check : Icon::info, 16, ink));
        resultText_->setText(QString::fromStdString(RedactTexts::result(*found)));
        resultText_->setStyleSheet(textColor(ink, 14) + " font-weight: 500;");
        removeButton_->setVisible(*found >= 1);
    } else if (p) {
        progress_->setValue(static_cast<int>(std::clamp(*p, 0.0, 1.0) * 1000));
        progressText_->setText(QString::fromStdString(RedactTexts::progress(*p)));
    } else {
        earlierNote_->setVisible(RedactTexts::hasFoundMasks(document_.project()));
        scanButton_->setEnabled(!kinds.empty() && document_.assets().manifest().tracks.screen.has_value());
        page_->refresh();
    }
    adjustSize();
}

void RedactSheet::scan() {
    if (kinds.empty()) return;
    std::weak_ptr<bool> alive = alive_;
    document_.scanForSecrets(kinds, style, [this, alive](int n) {
        if (alive.expired()) return;
        found = n;
        refresh();
    });
    refresh();
}

void RedactSheet::removeFound() {
    document_.removeFoundSecrets();
    accept();
}

void RedactSheet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        for (QPushButton* b : {doneButton_, scanButton_})
            if (b->isVisible() && b->isEnabled()) {
                b->click();
                break;
            }
        event->accept();
        return;
    }
    SheetFrame::keyPressEvent(event);
}

}  // namespace qm
