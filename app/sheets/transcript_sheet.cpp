#include "app/sheets/transcript_sheet.hpp"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QGridLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/look/steady_height.hpp"
#include "app/look/theme.hpp"
#include "app/sheets/sheet_frame.hpp"
#include "core/story/filler_words.hpp"
#include "editor/editor_document.hpp"
#include "editor/inspector_controls.hpp"
#include "editor/segment_editors.hpp"
#include "editor/sheet_actions.hpp"

namespace qm {

namespace {

// Lays its items out left to right, starting a new row when the next would pass the width.
class FlowBox : public QLayout {
public:
    explicit FlowBox(QWidget* parent, int spacing) : QLayout(parent), spacing_(spacing) {}
    ~FlowBox() override {
        while (QLayoutItem* item = takeAt(0)) delete item;
    }
    void addItem(QLayoutItem* item) override { items_.push_back(item); }
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int i) const override { return i >= 0 && i < count() ? items_[i] : nullptr; }
    QLayoutItem* takeAt(int i) override {
        if (i < 0 || i >= count()) return nullptr;
        QLayoutItem* item = items_[i];
        items_.erase(items_.begin() + i);
        return item;
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override {
        QSize size;
        for (QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
        const QMargins m = contentsMargins();
        return size + QSize(m.left() + m.right(), m.top() + m.bottom());
    }
    void setGeometry(const QRect& rect) override {
        QLayout::setGeometry(rect);
        place(rect, true);
    }

private:
    int place(const QRect& rect, bool apply) const {
        const QMargins m = contentsMargins();
        const QRect area = rect.marginsRemoved(m);
        std::vector<std::pair<double, double>> sizes;
        for (QLayoutItem* item : items_) sizes.emplace_back(item->sizeHint().width(), item->sizeHint().height());
        const FlowPlacement placed = flowLayout(sizes, double(area.width()), spacing_);
        if (apply)
            for (std::size_t i = 0; i < items_.size(); ++i)
                items_[i]->setGeometry(QRect(QPoint(area.x() + int(placed.origins[i].first),
                                                    area.y() + int(placed.origins[i].second)),
                                             items_[i]->sizeHint()));
        return int(placed.height) + m.top() + m.bottom();
    }
    std::vector<QLayoutItem*> items_;
    int spacing_;
};

// One word: struck through when deleted, orange when it is a filler, tinted when selected.
class WordChip : public QLabel {
public:
    std::function<void()> onClick, onDoubleClick;
    WordChip(const TranscriptWord& word, bool selected) : QLabel(QString::fromStdString(word.text)) {
        present(word, selected);
        setContentsMargins(4, 2, 4, 2);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(QString::fromStdString(word.text));
    }
    void present(const TranscriptWord& word, bool selected) {
        QFont f = font();
        f.setPixelSize(15);
        f.setStrikeOut(word.isDeleted);
        setFont(f);
        const QColor ink = word.isDeleted                    ? QColor(255, 255, 255, 77)
                           : FillerWords::isFiller(word.text) ? QColor(255, 159, 10)
                                                              : QColor(Qt::white);
        QColor back = Theme::accent;
        back.setAlphaF(0.35f);
        setStyleSheet(QString("color: %1; background: %2; border-radius: 4px;")
                          .arg(ink.name(QColor::HexArgb), selected ? back.name(QColor::HexArgb) : "transparent"));
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && onClick) onClick();
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && onDoubleClick) onDoubleClick();
    }
};

}  // namespace

TranscriptSheet::TranscriptSheet(EditorDocument& document, QWidget* parent) : QDialog(parent), document_(document) {
    setWindowTitle("Transcript");
    setWindowModality(Qt::WindowModal);
    setObjectName("transcriptSheet");
    setAttribute(Qt::WA_StyledBackground);
    setFixedWidth(720);
    setStyleSheet(QString("QDialog#transcriptSheet { background: %1; }"
                          "QLabel { color: white; }"
                          "QPushButton { background: %2; color: white; border: none; border-radius: 6px; padding: 5px 9px;"
                          " font-size: 12px; }"
                          "QPushButton:hover { background: %3; }"
                          "QPushButton:disabled { color: rgba(255,255,255,0.35); }"
                          "QLineEdit { background: %4; color: white; border: 1px solid %2; border-radius: 6px;"
                          " padding: 4px 6px; }"
                          "QScrollArea#wordGrid { background: rgba(255,255,255,0.04); border: none; border-radius: 10px; }"
                          "QScrollArea#wordGrid > QWidget > QWidget { background: transparent; }"
                          "QScrollBar:vertical { background: transparent; width: 8px; }"
                          "QScrollBar::handle:vertical { background: rgba(255,255,255,0.2); border-radius: 4px; }"
                          "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }")
                      .arg(Theme::surface.name(), Theme::control.name(), Theme::control.lighter(125).name(),
                           Theme::background.name()));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(24, 24, 24, 24);
    v->setSpacing(14);

    auto* header = new QHBoxLayout;
    auto* title = sheetTitle("Transcript");
    header->addWidget(title);
    header->addStretch(1);
    auto* done = new QPushButton("Done");
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    header->addWidget(done);
    v->addLayout(header);

    auto* note = new QLabel(
        "Click words to select them. Deleting words cuts that part of the video. Double-click a word to fix its "
        "spelling.");
    note->setWordWrap(true);
    note->setStyleSheet("color: rgba(255,255,255,0.5); font-size: 12px;");
    v->addWidget(note);

    auto* scroll = new QScrollArea;
    scroll->setObjectName("wordGrid");
    scroll->setFixedHeight(360);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grid_ = new QWidget;
    auto* flow = new FlowBox(grid_, 4);
    flow->setContentsMargins(4, 4, 4, 4);
    scroll->setWidget(grid_);
    // Over the empty word area: what to do to get words.
    auto* words = new QWidget;
    auto* stack = new QGridLayout(words);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(scroll, 0, 0);
    empty_ = new QLabel;  // its text says whether a transcript was made (refresh)
    empty_->setObjectName("transcriptEmpty");
    empty_->setWordWrap(true);
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setAttribute(Qt::WA_TransparentForMouseEvents);
    empty_->setStyleSheet("color: rgba(255,255,255,0.5); font-size: 13px; background: transparent; padding: 0 60px;");
    stack->addWidget(empty_, 0, 0);
    v->addWidget(words);

    correction_ = new QWidget;
    auto* row = new QHBoxLayout(correction_);
    row->setContentsMargins(0, 0, 0, 0);
    editText_ = new QLineEdit;
    editText_->setPlaceholderText("Word");
    // Return in the field does nothing: it neither saves nor closes the sheet.
    editText_->installEventFilter(this);
    row->addWidget(editText_, 1);
    auto* save = new QPushButton("Save");
    save->setAutoDefault(false);
    connect(save, &QPushButton::clicked, this, [this] { saveEdit(); });
    row->addWidget(save);
    auto* cancel = new QPushButton("Cancel");
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, [this] { cancelEdit(); });
    row->addWidget(cancel);
    // The row keeps its room while hidden, so the words above never move when it opens or
    // closes (a second double-click lands on the word that was under the pointer).
    keepRoomWhenHidden(correction_);
    correction_->hide();
    v->addWidget(correction_);

    auto* actions = new QHBoxLayout;
    auto addAction = [&](const QString& text, void (TranscriptSheet::*fn)()) {
        auto* b = new QPushButton(text);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, fn] { (this->*fn)(); });
        actions->addWidget(b);
        return b;
    };
    deleteButton_ = addAction("Delete selected words", &TranscriptSheet::deleteSelected);
    addAction("Remove filler words", &TranscriptSheet::removeFillers);
    addAction("Shorten long pauses", &TranscriptSheet::shortenPauses);
    actions->addStretch(1);
    QPushButton* restore = addAction("Restore deleted words", &TranscriptSheet::restoreWords);
    restore->setToolTip("Clears the strike-through. Footage cut by deleting words comes back through the trim bubbles or Undo.");
    v->addLayout(actions);
    actionResult_ = new QLabel(this);
    actionResult_->setObjectName("transcriptActionResult");
    actionResult_->setStyleSheet(QString("color: %1;").arg(Theme::accent.name()));
    actionResult_->setMinimumHeight(actionResult_->fontMetrics().height());
    keepRoomWhenHidden(actionResult_);
    actionResult_->hide();
    v->addWidget(actionResult_);

    std::weak_ptr<bool> alive = alive_;
    document_.observe([this, alive](EditorDocument::Field field) {
        if (alive.expired() || field != EditorDocument::Field::project) return;
        refresh();
    });
    refresh();
}

TranscriptSheet::~TranscriptSheet() { alive_.reset(); }

bool TranscriptSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == editText_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TranscriptSheet::refresh() {
    const Project& project = document_.project();
    const std::vector<TranscriptWord> none;
    const auto& words = project.transcript ? project.transcript->words : none;
    QLayout* flow = grid_->layout();
    // The chips are made again only when the words change; a click only restyles them, so
    // the chip under the mouse lives on through its own click.
    if (words != shownWords_) {
        while (QLayoutItem* item = flow->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const TranscriptWord& word : words) {
            auto* chip = new WordChip(word, false);
            const Uuid id = word.id;
            chip->onClick = [this, id] { toggleWord(id); };
            chip->onDoubleClick = [this, id] { beginEditing(id); };
            flow->addWidget(chip);
        }
        shownWords_ = words;
    }
    for (int i = 0; i < flow->count() && i < int(words.size()); ++i)
        static_cast<WordChip*>(flow->itemAt(i)->widget())->present(words[i], selected_.count(words[i].id) > 0);
    deleteButton_->setEnabled(!selected_.empty());
    empty_->setText(project.transcript ? QString(noSpeechFound) + " Choose its language or words to recognize in the "
                                                                "Captions tab and generate it again."
                                       : QString("No transcript yet. Use \u201CGenerate transcript\u201D in the Captions tab."));
    empty_->setVisible(words.empty());
    correction_->setVisible(editing_.has_value());
    grid_->updateGeometry();
}

void TranscriptSheet::toggleWord(const Uuid& id) {
    if (!selected_.erase(id)) selected_.insert(id);
    const Project& project = document_.project();
    if (project.transcript)
        for (const TranscriptWord& word : project.transcript->words)
            if (word.id == id) {
                if (auto t = TranscriptActions::wordOutputTime(project, word)) SegmentEditors::seekPreview(document_, *t);
                break;
            }
    refresh();
}

void TranscriptSheet::beginEditing(const Uuid& id) {
    const Project& project = document_.project();
    if (!project.transcript) return;
    for (const TranscriptWord& word : project.transcript->words)
        if (word.id == id) {
            editing_ = id;
            editText_->setText(QString::fromStdString(word.text));
            editText_->setFocus();
            editText_->selectAll();
        }
    refresh();
}

void TranscriptSheet::saveEdit() {
    if (editing_) TranscriptActions::saveWordText(document_, *editing_, editText_->text().toStdString());
    editing_.reset();
    refresh();
}

void TranscriptSheet::cancelEdit() {
    editing_.reset();
    refresh();
}

void TranscriptSheet::deleteSelected() {
    TranscriptActions::deleteWords(document_, selected_);
    selected_.clear();
    refresh();
}

// The count goes beside the buttons as well as into the editor's notice, which the sheet hides.
void TranscriptSheet::removeFillers() {
    TranscriptActions::removeFillers(document_);
    showActionResult();
}

void TranscriptSheet::shortenPauses() {
    TranscriptActions::shortenPauses(document_);
    showActionResult();
}

void TranscriptSheet::showActionResult() {
    const auto notice = document_.notice();
    actionResult_->setText(QString::fromStdString(notice.value_or("")));
    actionResult_->setVisible(notice.has_value());
}
void TranscriptSheet::restoreWords() { TranscriptActions::restoreWords(document_); }

}  // namespace qm
