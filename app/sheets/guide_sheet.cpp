#include "app/sheets/guide_sheet.hpp"

#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>

#include <thread>

#include "app/look/theme.hpp"
#include "app/sheets/sheet_controls.hpp"
#include "core/settings/settings_paths.hpp"
#include "editor/editor_document.hpp"
#include "editor/file_commands.hpp"
#include "core/package/recording_assets.hpp"

namespace qm {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

constexpr int innerWidth = SheetFrame::sheetWidth - 2 * SheetFrame::sheetPadding;

// The numbered accent circle in front of a step.
class StepBadge : public QWidget {
public:
    StepBadge(std::int64_t number, QWidget* parent) : QWidget(parent), number_(number) { setFixedSize(20, 20); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::accent);
        p.drawEllipse(QRectF(0, 0, 20, 20));
        QFont f = font();
        f.setPixelSize(11);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Theme::onAccent);
        p.drawText(QRectF(0, 0, 20, 20), Qt::AlignCenter, QString::number(number_));
    }

private:
    std::int64_t number_;
};

// A section's title: small capitals in the tertiary colour (the text itself keeps its case).
void styleSectionTitle(QLabel* label) {
    QFont f = label->font();
    f.setPixelSize(11);
    f.setWeight(QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    f.setCapitalization(QFont::AllUppercase);
    label->setFont(f);
    label->setStyleSheet("color: " + cssColour(Theme::textTertiary) + ";");
}

QWidget* sectionTitle(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    styleSectionTitle(label);
    return label;
}

QWidget* stepRow(const GuideStep& step, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    h->addWidget(new StepBadge(step.number, row), 0, Qt::AlignTop);
    auto* v = new QVBoxLayout;
    v->setSpacing(2);
    auto* title = sheetLine(qs(step.title), 13, Theme::textPrimary, row, innerWidth - 28);
    QFont f = title->font();
    f.setWeight(QFont::Medium);
    title->setFont(f);
    v->addWidget(title);
    if (!step.narration.empty()) {
        // At most two lines: the text is elided to what two lines hold.
        auto* narration = sheetLine(QString(), 12, Theme::textTertiary, row, innerWidth - 28);
        const QFontMetrics metrics(narration->font());
        QString text = qs(step.narration);
        const int budget = 2 * (innerWidth - 28) - metrics.horizontalAdvance(QStringLiteral("……"));
        if (metrics.horizontalAdvance(text) > budget) text = metrics.elidedText(text, Qt::ElideRight, budget);
        narration->setText(text);
        narration->setMaximumHeight(2 * metrics.lineSpacing() + 2);
        v->addWidget(narration);
    }
    h->addLayout(v, 1);
    return row;
}

}  // namespace

std::string guideStepCountTitle(std::size_t steps) {
    return std::to_string(steps) + " step" + (steps == 1 ? "" : "s");
}

std::string guideMoreLine(std::size_t steps) { return steps > 8 ? "and " + std::to_string(steps - 8) + " more" : ""; }

std::string guideProposedName(const Project& project, GuideExporter::Format format) {
    const std::string base = project.publishing.title.empty() ? project.name : project.publishing.title;
    if (format == GuideExporter::Format::markdown) return base + " guide";
    return base + " guide." + guideFormatFileExtension(format);
}

std::vector<GuideStep> guideSteps(const EditorDocument& d) {
    const RecordingAssets& assets = d.assets();
    return GuideStepBuilder::steps(d.project(), assets.cursorLog().clicks, assets.keyEvents(), d.elements());
}

GuideSheet::GuideSheet(std::shared_ptr<EditorDocument> document, QWidget* parent)
    : SheetFrame("Export step-by-step guide",
                 "One screenshot per click or shortcut, numbered, with the control circled and what you said at "
                 "that moment.",
                 parent),
      document_(std::move(document)) {
    setObjectName("guideSheet");

    // ---- The form ----
    form_ = new QWidget(this);
    auto* form = new QVBoxLayout(form_);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(16);

    auto* formatBox = new QVBoxLayout;
    formatBox->setSpacing(8);
    formatBox->addWidget(sectionTitle("Format", form_));
    std::vector<std::pair<std::int64_t, QString>> options;
    for (GuideExporter::Format f : GuideExporter::allFormats)
        options.emplace_back(static_cast<std::int64_t>(f), qs(guideFormatTitle(f)));
    formats_ = new SegmentedControl(options, static_cast<std::int64_t>(format_),
                                    [this](std::int64_t v) { format_ = static_cast<GuideExporter::Format>(v); }, form_);
    formatBox->addWidget(formats_);
    form->addLayout(formatBox);

    stepsBox_ = new QWidget(form_);
    auto* stepsLayout = new QVBoxLayout(stepsBox_);
    stepsLayout->setContentsMargins(0, 0, 0, 0);
    stepsLayout->setSpacing(8);
    stepsTitle_ = new QLabel(stepsBox_);
    stepsLayout->addWidget(stepsTitle_);
    stepRows_ = new QVBoxLayout;
    stepRows_->setSpacing(8);
    stepsLayout->addLayout(stepRows_);
    form->addWidget(stepsBox_);

    tip_ = sheetLine("Tip: transcribe first (Captions) to add what you said to each step.", 12, Theme::textTertiary,
                     form_, innerWidth);
    form->addWidget(tip_);
    note_ = sheetLine(QString::fromUtf8("Steps name the control you clicked when Settings \u203A Recording \u203A "
                                        "\u201CNote the control under each click\u201D was on."),
                      12, Theme::textTertiary, form_, innerWidth);
    form->addWidget(note_);
    errorLine_ = sheetLine(QString(), 13, QColor(255, 69, 58), form_, innerWidth);
    errorLine_->setObjectName("guideError");
    form->addWidget(errorLine_);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(dismissButton("Cancel"));
    buttons->addStretch(1);
    exportButton_ = mainButton(QString::fromUtf8("Export\u2026"), Theme::accent);
    connect(exportButton_, &QPushButton::clicked, this, [this] { chooseDestination(); });
    buttons->addWidget(exportButton_);
    form->addLayout(buttons);
    addContent(form_);

    // ---- Exporting ----
    exporting_ = new QWidget(this);
    auto* ex = new QVBoxLayout(exporting_);
    ex->setContentsMargins(0, 0, 0, 0);
    ex->setSpacing(10);
    bar_ = new QProgressBar(exporting_);
    bar_->setRange(0, 1000);
    bar_->setTextVisible(false);
    bar_->setFixedHeight(6);
    ex->addWidget(bar_);
    ex->addWidget(sheetLine(QString::fromUtf8("Making screenshots\u2026"), 13, Theme::textSecondary, exporting_));
    addContent(exporting_);

    // ---- Saved ----
    saved_ = new QWidget(this);
    auto* sv = new QVBoxLayout(saved_);
    sv->setContentsMargins(0, 0, 0, 0);
    sv->setSpacing(10);
    sv->addWidget(sheetIconLine(Icon::check, "Guide saved.", 14, Theme::accent, saved_));
    path_ = sheetLine(QString(), 12, Theme::textTertiary, saved_, innerWidth);
    QFont mono("DejaVu Sans Mono");
    mono.setPixelSize(12);
    path_->setFont(mono);
    path_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    sv->addWidget(path_);
    auto* savedButtons = new QHBoxLayout;
    auto* reveal = new QPushButton("Show in Files", saved_);
    reveal->setAutoDefault(false);
    connect(reveal, &QPushButton::clicked, this, [this] { revealResult(); });
    auto* open = new QPushButton("Open", saved_);
    open->setAutoDefault(false);
    connect(open, &QPushButton::clicked, this, [this] { openResult(); });
    savedButtons->addWidget(reveal);
    savedButtons->addWidget(open);
    savedButtons->addStretch(1);
    done_ = mainButton("Done", Theme::accent);
    connect(done_, &QPushButton::clicked, this, &QDialog::accept);
    savedButtons->addWidget(done_);
    sv->addStretch(1);  // the buttons stay at the foot, where the export button was
    sv->addLayout(savedButtons);
    addContent(saved_, 1);

    refresh();
    showState();
    // The steps, the tip and the note follow the project while the sheet is open (an undo, a
    // transcript that arrives).
    std::weak_ptr<bool> alive = alive_;
    document_->observe([this, alive](EditorDocument::Field field) {
        if (alive.expired() || field != EditorDocument::Field::project) return;
        refresh();
    });
}

void GuideSheet::setFormat(GuideExporter::Format format) {
    format_ = format;
    formats_->setValue(static_cast<std::int64_t>(format));
}

void GuideSheet::refresh() {
    shownSteps_ = guideSteps(*document_);
    const std::size_t n = shownSteps_.size();
    stepsTitle_->setText(qs(guideStepCountTitle(n)));
    styleSectionTitle(stepsTitle_);
    stepsTitle_->setObjectName("guideStepCount");

    while (QLayoutItem* item = stepRows_->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    if (n == 0)
        stepRows_->addWidget(sheetLine("This recording has no clicks or shortcuts in the kept footage.", 13,
                                       Theme::textSecondary, stepsBox_, innerWidth));
    for (std::size_t i = 0; i < std::min<std::size_t>(n, 8); ++i) stepRows_->addWidget(stepRow(shownSteps_[i], stepsBox_));
    if (n > 8) {
        auto* more = sheetLine(qs(guideMoreLine(n)), 12, Theme::textTertiary, stepsBox_);
        more->setObjectName("guideMore");
        stepRows_->addWidget(more);
    }

    const Project& project = document_->project();
    tip_->setVisible(!project.transcript && document_->assets().manifest().tracks.mic.has_value());
    note_->setVisible(document_->elements().empty());
    exportButton_->setEnabled(n > 0);
}

void GuideSheet::showState() {
    const bool saved = result_.has_value();
    const bool exporting = !saved && progress_.has_value();
    form_->setVisible(!saved && !exporting);
    exporting_->setVisible(exporting);
    saved_->setVisible(saved);
    errorLine_->setVisible(error_.has_value());
    if (error_) errorLine_->setText(qs(*error_));
    if (progress_) bar_->setValue(static_cast<int>(std::clamp(*progress_, 0.0, 1.0) * 1000));
    if (result_) path_->setText(qs(result_->string()));
    adjustSize();
}

void GuideSheet::chooseDestination() {
    const std::vector<GuideStep> steps = guideSteps(*document_);
    if (steps.empty()) return;
    const auto& dialogs = document_->environment().dialogs;
    if (!dialogs) return;
    EditorDialogs::FileFilter filter;
    switch (format_) {
    case GuideExporter::Format::markdown: filter = {"Folder", {}}; break;
    case GuideExporter::Format::html: filter = {"Web page", {"*.html"}}; break;
    case GuideExporter::Format::pdf: filter = {"PDF document", {"*.pdf"}}; break;
    }
    const auto url = dialogs->chooseSaveFile("Export Step-by-Step Guide",
                                             SettingsPaths::fromEnvironment().exportFolderFor(document_->package().url),
                                             guideProposedName(document_->project(), format_), {filter});
    if (!url) return;
    exportTo(*url);
}

void GuideSheet::exportTo(const std::filesystem::path& url) {
    progress_ = 0.0;
    error_.reset();
    showState();
    QPointer<GuideSheet> self(this);
    std::weak_ptr<bool> alive = alive_;
    auto post = [](std::function<void()> fn) { QMetaObject::invokeMethod(qApp, std::move(fn), Qt::QueuedConnection); };
    // The export belongs to no window: it runs to its end even when the sheet has closed.
    std::thread([project = document_->project(), package = document_->package(), steps = guideSteps(*document_),
                 format = format_, url, self, post] {
        std::optional<std::filesystem::path> written;
        std::optional<std::string> failure;
        try {
            written = GuideExporter::exportGuide(project, package, steps, format, url, [self, post](double f) {
                post([self, f] {
                    if (self) self->reportProgress(f);
                });
            }).url;
        } catch (const std::exception& e) {
            failure = e.what();
        }
        post([self, written, failure] {
            if (self) self->finish(written, failure);
        });
    }).detach();
}

void GuideSheet::reportProgress(double fraction) {
    if (!progress_) return;
    progress_ = fraction;
    showState();
}

void GuideSheet::finish(std::optional<std::filesystem::path> url, std::optional<std::string> error) {
    progress_.reset();
    if (url) result_ = *url;
    else error_ = error.value_or("The guide couldn't be written.");
    showState();
}

void GuideSheet::revealResult() {
    if (result_) showInFilesOrSay(*document_, *result_);
}

void GuideSheet::openResult() {
    if (!result_) return;
    const std::filesystem::path target =
        format_ == GuideExporter::Format::markdown ? *result_ / "guide.md" : *result_;
    openOrSay(*document_, target);
}

void GuideSheet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        QPushButton* main = result_ ? done_ : (progress_ ? nullptr : exportButton_);
        if (main && main->isEnabled()) main->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace qm
