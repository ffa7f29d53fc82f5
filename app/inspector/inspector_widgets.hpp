#pragma once
// The small widgets the inspector's pages, item editors, segment editors and task sheets
// share: the switch, the titled section frame, the switch row, the row title that resets on a
// double click, the header of an item editor with its back button, and colour conversion.
#include <QCheckBox>
#include <QColor>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/look/icons.hpp"
#include "app/look/theme.hpp"
#include "core/model/geometry.hpp"

namespace qm {
class EditorDocument;
struct Project;
}  // namespace qm

namespace qm::inspector {

inline QColor toQColor(const RGBA& c) {
    return QColor::fromRgbF(static_cast<float>(std::clamp(c.r, 0.0, 1.0)), static_cast<float>(std::clamp(c.g, 0.0, 1.0)),
                            static_cast<float>(std::clamp(c.b, 0.0, 1.0)), static_cast<float>(std::clamp(c.a, 0.0, 1.0)));
}

// A colour the picker returned, in sRGB; opaque white when it cannot be converted.
inline RGBA fromQColor(const QColor& picked) {
    const QColor c = picked.toRgb();
    if (!c.isValid()) return RGBA::white;
    return RGBA{c.redF(), c.greenF(), c.blueF(), c.alphaF()};
}

// The colour dialog of a colour row: every colour picked shows at once; OK keeps the last one
// as one undo step named `actionName`, Cancel puts the project back as it was.
void pickColour(EditorDocument& document, QWidget* parent, const QString& title, const QColor& start,
                const std::function<void(Project&, const RGBA&)>& apply, const std::string& actionName);

// An on/off switch drawn as a pill with a knob.
class Switch : public QCheckBox {
public:
    Switch() {
        setFixedSize(32, 18);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    bool hitButton(const QPoint&) const override { return true; }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool on = isChecked();
        QColor track = on ? Theme::accent : QColor(70, 72, 78);
        if (!isEnabled()) track.setAlphaF(0.35f);
        p.setPen(Qt::NoPen);
        p.setBrush(track);
        p.drawRoundedRect(QRectF(0, 0, width(), height()), height() / 2.0, height() / 2.0);
        const double d = height() - 4;
        const double x = on ? width() - d - 2 : 2;
        p.setBrush(isEnabled() ? QColor(250, 250, 250) : QColor(150, 150, 150));
        p.drawEllipse(QRectF(x, 2, d, d));
    }
};

// A titled section: the frame to add and the layout its content goes into.
struct Section {
    QFrame* frame = nullptr;
    QVBoxLayout* content = nullptr;
    QLabel* subtitle = nullptr;
};
// The subtitle line is there whenever a subtitle is given, even an empty one, so a page can
// fill it in later.
inline Section makeSection(const QString& title, const std::optional<QString>& subtitle = std::nullopt) {
    Section s;
    s.frame = new QFrame;
    s.frame->setObjectName("section");
    s.content = new QVBoxLayout(s.frame);
    s.content->setContentsMargins(14, 14, 14, 14);
    s.content->setSpacing(10);
    auto* t = new QLabel(title.toUpper());
    t->setObjectName("sectionTitle");
    s.content->addWidget(t);
    if (subtitle) {
        s.subtitle = new QLabel(*subtitle);
        s.subtitle->setObjectName("sectionSubtitle");
        s.subtitle->setWordWrap(true);
        s.content->addWidget(s.subtitle);
    }
    return s;
}

// A switch row: title, optional subtitle, the switch at the trailing edge.
inline QWidget* makeToggleRow(const QString& title, const std::optional<QString>& subtitle, Switch** out) {
    auto* box = new QWidget;
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(0, 2, 0, 2);
    h->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto* t = new QLabel(title);
    t->setObjectName("toggleTitle");
    t->setWordWrap(true);
    texts->addWidget(t);
    if (subtitle) {
        auto* sub = new QLabel(*subtitle);
        sub->setObjectName("toggleSubtitle");
        sub->setWordWrap(true);
        texts->addWidget(sub);
    }
    h->addLayout(texts, 1);
    *out = new Switch;
    (*out)->setAccessibleName(title);
    h->addWidget(*out, 0, Qt::AlignTop);
    return box;
}

// A row title that runs an action on a double click (a slider's reset).
class ResetLabel : public QLabel {
public:
    using QLabel::QLabel;
    std::function<void()> onDoubleClick;

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (onDoubleClick) onDoubleClick();
        e->accept();
    }
};

// The header of every item editor (clip, zoom, layout, mask, typing, callout): a round back
// button that runs `action`, then the item's title over its time span (hidden while empty).
inline QWidget* makeCloseEditorButton(const QString& title, QLabel** titleLabel, QLabel** detailLabel,
                                      std::function<void()> action) {
    auto* box = new QWidget;
    box->setObjectName("editorHeader");
    box->setAttribute(Qt::WA_TranslucentBackground);
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(0, 6, 0, 6);
    h->setSpacing(10);
    auto* back = new QToolButton;
    back->setObjectName("backButton");
    back->setIcon(QIcon(iconPixmap(Icon::chevronLeft, 12, Theme::textPrimary)));
    back->setIconSize(QSize(12, 12));
    back->setToolTip("Back");
    back->setAccessibleName("Back");
    back->setFixedSize(28, 28);
    back->setCursor(Qt::PointingHandCursor);
    QObject::connect(back, &QToolButton::clicked, box, [action] { action(); });
    h->addWidget(back);
    auto* v = new QVBoxLayout;
    v->setSpacing(1);
    *titleLabel = new QLabel(title);
    (*titleLabel)->setObjectName("editorTitle");
    v->addWidget(*titleLabel);
    *detailLabel = new QLabel;
    (*detailLabel)->setObjectName("editorDetail");
    (*detailLabel)->hide();
    v->addWidget(*detailLabel);
    h->addLayout(v, 1);
    return box;
}

// Sets an editor header's span text; an empty text hides the line.
inline void setEditorDetail(QLabel* detail, const QString& text) {
    detail->setText(text);
    detail->setVisible(!text.isEmpty());
}

// A layout that sets its items in rows from the leading edge and starts a new row only when
// the next item would pass the right edge (the wrapping rule of editor/inspector_controls).
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr, int spacing = 6);
    ~FlowLayout() override;
    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    std::vector<QLayoutItem*> items_;
    int gap_;
};

// Chips that wrap over several lines; the selected one is filled with the accent. A click
// only calls `action`: the caller changes the selection and calls setSelection.
class ChipRow : public QWidget {
public:
    ChipRow(std::vector<std::pair<std::string, QString>> options, std::function<void(const std::string&)> action,
            QWidget* parent = nullptr);
    void setSelection(const std::optional<std::string>& value);
    const std::vector<QPushButton*>& chips() const { return chips_; }

private:
    std::vector<std::pair<std::string, QString>> options_;
    std::vector<QPushButton*> chips_;
};

// A row of cards sharing its width, 54 high, each a symbol over a title; the selected card
// is drawn in the accent. A click only calls `action`.
class CardPicker : public QWidget {
public:
    struct Option {
        std::string value;
        QString title;
        Icon symbol;
    };
    CardPicker(std::vector<Option> options, std::function<void(const std::string&)> action,
               QWidget* parent = nullptr);
    void setSelection(const std::string& value);
    const std::vector<QPushButton*>& cards() const { return cards_; }

private:
    std::vector<Option> options_;
    std::vector<QPushButton*> cards_;
};

}  // namespace qm::inspector
