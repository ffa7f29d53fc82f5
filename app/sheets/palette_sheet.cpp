#include "app/sheets/palette_sheet.hpp"

#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>

#include "app/sheets/editor_sheets.hpp"
#include "app/look/icon_button.hpp"
#include "app/look/theme.hpp"
#include "editor/editor_document.hpp"
#include "core/settings/preset_store.hpp"
#include "editor/file_commands.hpp"

namespace qm {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

const QColor panelColour{30, 31, 35};

// One result row: title, category and the shortcut's key cap; a click selects and runs it.
class PaletteRow : public QWidget {
public:
    PaletteRow(const EditorCommand& command, int position, std::function<void(int)> clicked, QWidget* parent)
        : QWidget(parent), position_(position), clicked_(std::move(clicked)) {
        setObjectName(qs("paletteRow-" + command.id));
        setFixedHeight(CommandPalette::rowHeight);
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(14, 0, 14, 0);
        row->setSpacing(10);
        auto* title = new QLabel(qs(command.title), this);
        QFont f = title->font();
        f.setPixelSize(14);
        title->setFont(f);
        title->setStyleSheet("color: rgba(255,255,255,240); background: transparent;");
        row->addWidget(title);
        row->addStretch(1);
        auto* category = new QLabel(qs(command.category), this);
        f.setPixelSize(11);
        category->setFont(f);
        category->setStyleSheet("color: rgba(255,255,255,89); background: transparent;");
        row->addWidget(category);
        if (command.shortcut) {
            auto* key = new QLabel(qs(*command.shortcut), this);
            f.setPixelSize(12);
            key->setFont(f);
            key->setStyleSheet("color: rgba(255,255,255,140); background: rgba(255,255,255,20); border-radius: 4px;"
                               " padding: 2px 6px;");
            row->addWidget(key, 0, Qt::AlignVCenter);
        }
    }
    void setSelected(bool on) {
        if (selected_ == on) return;
        selected_ = on;
        update();
    }
    bool isSelected() const { return selected_; }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!selected_) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = Theme::accent;
        fill.setAlphaF(0.22f);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && clicked_) clicked_(position_);
    }

private:
    int position_;
    std::function<void(int)> clicked_;
    bool selected_ = false;
};

// The magnifying glass in front of the search field.
class SearchGlyph : public QWidget {
public:
    explicit SearchGlyph(QWidget* parent) : QWidget(parent) { setFixedSize(20, 20); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(255, 255, 255, 128), 1.8));
        p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
        p.drawLine(QPointF(12, 12), QPointF(17.5, 17.5));
    }
};

}  // namespace

CommandHooks windowCommandHooks(const SheetHost& host) {
    CommandHooks hooks;
    if (host.presets) hooks.presets = host.presets->presets();
    hooks.preview = host.preview;
    std::shared_ptr<EditorDocument> document = host.document;
    hooks.copyFrame = [document] { copyFrameToClipboard(*document); };
    hooks.extractTracks = [document] { extractTracks(*document); };
    hooks.runAIMagic = host.runAIMagic;
    return hooks;
}

CommandPalette::CommandPalette(std::shared_ptr<EditorDocument> document, CommandHooks hooks, QWidget* parent)
    : QDialog(parent, Qt::Popup | Qt::FramelessWindowHint),
      document_(document),
      model_([doc = document.get(), hooks = std::move(hooks)] { return commandCatalog(*doc, hooks); },
             [this] { close(); }) {
    setObjectName("commandPalette");
    setWindowTitle("Command Menu");
    setAttribute(Qt::WA_StyledBackground);
    setFixedWidth(cardWidth);
    setStyleSheet(QString("QDialog#commandPalette { background: %1; border: 1px solid rgba(255,255,255,26);"
                          " border-radius: 14px; }"
                          "QLineEdit { background: transparent; border: none; color: rgba(255,255,255,240);"
                          " selection-background-color: %2; }"
                          "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; border: none; }"
                          "QScrollBar:vertical { background: transparent; width: 8px; margin: 4px 2px; }"
                          "QScrollBar::handle:vertical { background: rgba(255,255,255,46); border-radius: 2px;"
                          " min-height: 24px; }"
                          "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
                          "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }")
                      .arg(panelColour.name(), Theme::accent.name()));

    auto* card = new QVBoxLayout(this);
    card->setContentsMargins(0, 0, 0, 0);
    card->setSpacing(0);

    auto* search = new QHBoxLayout;
    search->setContentsMargins(16, 16, 16, 16);
    search->setSpacing(10);
    search->addWidget(new SearchGlyph(this));
    field_ = new QLineEdit(this);
    field_->setObjectName("paletteSearch");
    field_->setPlaceholderText("Search commands and settings");
    QFont f = field_->font();
    f.setPixelSize(17);
    field_->setFont(f);
    QPalette fp = field_->palette();
    fp.setColor(QPalette::PlaceholderText, QColor(255, 255, 255, 90));
    fp.setColor(QPalette::Text, QColor(255, 255, 255, 240));
    field_->setPalette(fp);
    search->addWidget(field_);
    card->addLayout(search);

    auto* divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet("background: rgba(255,255,255,20);");
    card->addWidget(divider);

    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    list_ = new QVBoxLayout(content);
    list_->setContentsMargins(8, 8, 8, 8);
    list_->setSpacing(2);
    list_->addStretch(1);
    scroll_->setWidget(content);
    card->addWidget(scroll_);
    noMatch_ = new QLabel(this);
    noMatch_->setObjectName("paletteNoMatch");
    noMatch_->setWordWrap(true);
    // Padded in the style sheet: a style sheet's box replaces the label's contents margins.
    noMatch_->setStyleSheet("color: rgba(255,255,255,140); font-size: 10pt; padding: 16px 20px 18px 20px;");
    noMatch_->hide();
    card->addWidget(noMatch_);

    connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) {
        model_.setQuery(text.toStdString());
        refresh();
    });
    connect(field_, &QLineEdit::returnPressed, this, [this] { model_.runSelected(); });
    field_->installEventFilter(this);
    refresh();
}

void CommandPalette::refresh() {
    for (QWidget* row : rows_) row->deleteLater();
    rows_.clear();
    const std::vector<EditorCommand> results = model_.results();
    const int shown = std::min<int>(maxRows, static_cast<int>(results.size()));
    for (int i = 0; i < shown; ++i) {
        auto* row = new PaletteRow(results[static_cast<std::size_t>(i)], i,
                                   [this](int position) {
                                       model_.setIndex(position);
                                       model_.runSelected();
                                   },
                                   list_->parentWidget());
        list_->insertWidget(i, row);
        rows_.push_back(row);
    }
    const int listHeight = shown == 0 ? 0 : std::min(380, 16 + shown * rowHeight + (shown - 1) * 2);
    scroll_->setFixedHeight(listHeight);
    scroll_->setVisible(shown > 0);
    const std::string empty = model_.emptyText();
    noMatch_->setText(QString::fromStdString(empty));
    noMatch_->setVisible(!empty.empty());
    highlight();
    adjustSize();
}

void CommandPalette::highlight() {
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
        auto* row = static_cast<PaletteRow*>(rows_[static_cast<std::size_t>(i)]);
        row->setSelected(i == model_.index());
        if (i == model_.index()) scroll_->ensureWidgetVisible(row, 0, 8);
    }
}

bool CommandPalette::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        CommandPaletteModel::Key k = CommandPaletteModel::Key::other;
        if (key->key() == Qt::Key_Escape) k = CommandPaletteModel::Key::escape;
        else if (key->key() == Qt::Key_Up) k = CommandPaletteModel::Key::up;
        else if (key->key() == Qt::Key_Down) k = CommandPaletteModel::Key::down;
        if (model_.handleKey(k)) {
            if (!closing_) highlight();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

CommandPalette::~CommandPalette() { delete backdrop_; }

void CommandPalette::hideEvent(QHideEvent* event) {
    delete backdrop_;
    QDialog::hideEvent(event);
}

void CommandPalette::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (QWidget* host = parentWidget()) {
        if (!backdrop_) {
            backdrop_ = new QWidget(host);
            backdrop_->setObjectName("paletteBackdrop");
            backdrop_->setAttribute(Qt::WA_StyledBackground);
            backdrop_->setStyleSheet("background: rgba(0,0,0,89);");
            backdrop_->setGeometry(host->rect());
            backdrop_->show();
            backdrop_->raise();
        }
        const QPoint top = host->mapToGlobal(QPoint((host->width() - width()) / 2, 110));
        move(top);
    }
    field_->setFocus();
}

bool CommandPalette::event(QEvent* event) {
    // A click outside the card closes the palette, as the popup it is.
    if (event->type() == QEvent::Close && !closing_) {
        closing_ = true;
        if (document_ && document_->showCommandMenu()) document_->setFlag(EditorDocument::Flag::showCommandMenu, false);
    }
    return QDialog::event(event);
}

void CommandPalette::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The card's rounded corners: nothing of the window shows outside them.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 14, 14);
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

void CommandPalette::close() {
    if (closing_) return;
    closing_ = true;
    // The flag first, so the command that runs next sees the palette closed.
    document_->setFlag(EditorDocument::Flag::showCommandMenu, false);
    done(QDialog::Rejected);
}

}  // namespace qm
