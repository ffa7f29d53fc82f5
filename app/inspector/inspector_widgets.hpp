#pragma once
// The small widgets the inspector's pages and item editors share: the switch, the titled
// section frame, the header of an item editor with its back button, and colour conversion.
#include <QCheckBox>
#include <QColor>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "app/shell/theme.hpp"
#include "core/model/geometry.hpp"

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
inline Section makeSection(const QString& title, const QString& subtitle = {}) {
    Section s;
    s.frame = new QFrame;
    s.frame->setObjectName("section");
    s.content = new QVBoxLayout(s.frame);
    s.content->setContentsMargins(14, 14, 14, 14);
    s.content->setSpacing(10);
    auto* t = new QLabel(title.toUpper());
    t->setObjectName("sectionTitle");
    s.content->addWidget(t);
    if (!subtitle.isEmpty()) {
        s.subtitle = new QLabel(subtitle);
        s.subtitle->setObjectName("sectionSubtitle");
        s.subtitle->setWordWrap(true);
        s.content->addWidget(s.subtitle);
    }
    return s;
}

// A switch row: title, optional subtitle, the switch at the trailing edge.
inline QWidget* makeToggleRow(const QString& title, const QString& subtitle, Switch** out) {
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
    if (!subtitle.isEmpty()) {
        auto* sub = new QLabel(subtitle);
        sub->setObjectName("toggleSubtitle");
        sub->setWordWrap(true);
        texts->addWidget(sub);
    }
    h->addLayout(texts, 1);
    *out = new Switch;
    h->addWidget(*out, 0, Qt::AlignTop);
    return box;
}

// The header of an item editor: a round back button, the item's title and its time span.
inline QWidget* makeCloseEditorButton(const QString& title, QLabel** titleLabel, QLabel** detailLabel,
                                      std::function<void()> action) {
    auto* box = new QWidget;
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(0, 6, 0, 6);
    h->setSpacing(10);
    auto* back = new QToolButton;
    back->setObjectName("backButton");
    back->setText(QString::fromUtf8("‹"));
    back->setToolTip("Back");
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
    v->addWidget(*detailLabel);
    h->addLayout(v, 1);
    return box;
}

}  // namespace qm::inspector
