#include "app/inspector/callout_editor.hpp"

#include <QColorDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>

#include "app/inspector/frame_aim_view.hpp"
#include "app/inspector/inspector_widgets.hpp"
#include "editor/editor_document.hpp"
#include "editor/preview_engine.hpp"

namespace qm {

using namespace inspector;

namespace {
Icon kindSymbol(CalloutKind kind) {
    switch (kind) {
        case CalloutKind::badge: return Icon::callout;
        case CalloutKind::label: return Icon::quote;
        case CalloutKind::box: return Icon::dashedBox;
        case CalloutKind::arrow: return Icon::arrowUpLeft;
    }
    return Icon::callout;
}
}  // namespace

CalloutEditor::CalloutEditor(std::shared_ptr<EditorDocument> document, Uuid id, QWidget* parent)
    : QWidget(parent), document_(std::move(document)), id_(id) {
    setObjectName("calloutEditor");
    EditorDocument* doc = document_.get();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(makeCloseEditorButton("Callout", &title_, &detail_,
                                            [doc] { doc->setSelection(Selection::none()); }));

    Section type = makeSection("Type");
    std::vector<CardPicker::Option> options;
    for (const auto& info : CalloutEditing::kinds())
        options.push_back({std::string(toString(info.kind)), QString::fromStdString(info.choiceTitle), kindSymbol(info.kind)});
    kinds_ = new CardPicker(std::move(options), [this, doc](const std::string& value) {
        if (auto kind = fromString<CalloutKind>(value)) CalloutEditing::setKind(*doc, id_, *kind);
    });
    type.content->addWidget(kinds_);
    layout->addWidget(type.frame);

    Section step = makeSection("Step");
    stepTitle_ = step.frame->findChild<QLabel*>("sectionTitle");
    stepBox_ = new QWidget;
    auto* stepLayout = new QVBoxLayout(stepBox_);
    stepLayout->setContentsMargins(0, 0, 0, 0);
    stepLayout->setSpacing(6);
    // The stepper: "Number 2" and the buttons that count down and up, from 1 to 99.
    auto* stepper = new QHBoxLayout;
    stepper->setSpacing(4);
    number_ = new QLabel;
    number_->setObjectName("toggleTitle");
    stepper->addWidget(number_, 1);
    for (int delta : {-1, 1}) {
        auto* b = new QToolButton;
        b->setObjectName("stepButton");
        b->setText(delta < 0 ? QString::fromUtf8("−") : "+");
        b->setFixedSize(26, 22);
        b->setCursor(Qt::PointingHandCursor);
        b->setAutoRepeat(true);
        connect(b, &QToolButton::clicked, this, [this, doc, delta] {
            const CalloutSegment* c = CalloutEditing::find(doc->project(), id_);
            if (!c) return;
            CalloutEditing::setNumber(*doc, id_, std::clamp<std::int64_t>(c->number + delta, 1, 99));
        });
        stepper->addWidget(b);
        (delta < 0 ? down_ : up_) = b;
    }
    stepLayout->addLayout(stepper);
    auto* renumber = new QPushButton("Renumber all steps in order");
    renumber->setObjectName("plainLink");
    renumber->setCursor(Qt::PointingHandCursor);
    connect(renumber, &QPushButton::clicked, this, [doc] { CalloutEditing::renumberSteps(*doc); });
    stepLayout->addWidget(renumber, 0, Qt::AlignLeft);
    step.content->addWidget(stepBox_);
    text_ = new QLineEdit;
    connect(text_, &QLineEdit::textEdited, this,
            [this, doc](const QString& value) { CalloutEditing::setText(*doc, id_, value.toStdString()); });
    step.content->addWidget(text_);
    layout->addWidget(step.frame);

    Section position = makeSection("Position", "Drag the point to what it refers to.");
    positionSubtitle_ = position.subtitle;
    aim_ = new FrameAimView;
    aim_->setFixedHeight(190);
    position.content->addWidget(aim_);
    layout->addWidget(position.frame);

    Section colour = makeSection("Colour");
    colour.content->addWidget(makeToggleRow("Brand colour", "Set in the Brand panel.", &brand_));
    connect(brand_, &QCheckBox::toggled, this, [this, doc](bool on) {
        CalloutEditing::setFollowsBrand(*doc, id_, on);
        refresh();
    });
    colorRow_ = new QWidget;
    auto* colorLayout = new QHBoxLayout(colorRow_);
    colorLayout->setContentsMargins(0, 0, 0, 0);
    auto* colorTitle = new QLabel("Colour");
    colorTitle->setObjectName("rowTitle");
    colorLayout->addWidget(colorTitle);
    colorLayout->addStretch(1);
    swatch_ = new QPushButton;
    swatch_->setObjectName("swatch");
    swatch_->setCursor(Qt::PointingHandCursor);
    colorLayout->addWidget(swatch_);
    connect(swatch_, &QPushButton::clicked, this, [this, doc] {
        const CalloutSegment* c = CalloutEditing::find(doc->project(), id_);
        if (!c) return;
        const Uuid id = id_;
        pickColour(
            *doc, this, "Colour", toQColor(c->color.value_or(doc->project().brand.color)),
            [id](Project& p, const RGBA& colour) { p.updateCallout(id, [&](CalloutSegment& s) { s.color = colour; }); },
            "Callout Colour");
    });
    colour.content->addWidget(colorRow_);
    layout->addWidget(colour.frame);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 10, 0, 0);
    enable_ = new QPushButton("Disable");
    enable_->setObjectName("action");
    connect(enable_, &QPushButton::clicked, this, [this, doc] { CalloutEditing::toggleEnabled(*doc, id_); });
    auto* remove = new QPushButton("Remove");
    remove->setObjectName("destructive");
    connect(remove, &QPushButton::clicked, this, [doc] { doc->deleteSelection(); });
    buttons->addWidget(enable_);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    opened();
    refresh();
}

CalloutEditor::~CalloutEditor() { alive_.reset(); }

void CalloutEditor::setCalloutId(const Uuid& id) {
    if (id == id_) return;
    id_ = id;
    opened();
    refresh();
}

void CalloutEditor::opened() {
    const CalloutSegment* callout = CalloutEditing::find(document_->project(), id_);
    if (!callout) return;
    if (auto* engine = dynamic_cast<PreviewEngine*>(&document_->preview())) {
        if (auto to = CalloutEditing::openingSeek(document_->project(), *callout, engine->currentTime()))
            engine->seek(*to);
    }
    // The frame of an earlier callout that arrives late never replaces this one's.
    const std::uint64_t token = frames_.next();
    aim_->setImage(std::nullopt);
    std::weak_ptr<bool> alive = alive_;
    document_->frameImageAtSource(CalloutEditing::frameTime(*callout),
                                  [this, alive, token](std::optional<QImage> image) {
                                      if (alive.expired() || !frames_.isCurrent(token)) return;
                                      aim_->setImage(std::move(image));
                                  });
}

void CalloutEditor::refresh() {
    const Project& project = document_->project();
    const CalloutSegment* callout = CalloutEditing::find(project, id_);
    setVisible(callout != nullptr);
    if (!callout) return;
    EditorDocument* doc = document_.get();
    title_->setText(QString::fromStdString(CalloutEditing::kindInfo(callout->kind).headerTitle));
    setEditorDetail(detail_, QString::fromStdString(CalloutEditing::timeText(project, *callout)));
    kinds_->setSelection(std::string(toString(callout->kind)));
    const bool badge = callout->kind == CalloutKind::badge;
    stepTitle_->setText(badge ? "STEP" : "TEXT");
    stepBox_->setVisible(badge);
    text_->setVisible(!badge);
    text_->setPlaceholderText(callout->kind == CalloutKind::label ? "Click here" : "Optional caption");
    number_->setText(QString("Number %1").arg(callout->number));
    down_->setEnabled(callout->number > 1);
    up_->setEnabled(callout->number < 99);
    if (text_->text().toStdString() != callout->text) {
        QSignalBlocker block(text_);
        text_->setText(QString::fromStdString(callout->text));
    }
    const bool box = callout->kind == CalloutKind::box;
    positionSubtitle_->setText(box ? "Drag the box or its corners." : "Drag the point to what it refers to.");
    if (box && aimKind_ != 1) {
        aimKind_ = 1;
        aim_->setRectMode(
            [doc, this] {
                const CalloutSegment* c = CalloutEditing::find(doc->project(), id_);
                return c ? c->rect : Rect2{0, 0, 1, 1};
            },
            [doc, this](Rect2 r) { CalloutEditing::setRect(*doc, id_, r); });
    } else if (!box && aimKind_ != 0) {
        aimKind_ = 0;
        aim_->setPointMode(
            [doc, this] {
                const CalloutSegment* c = CalloutEditing::find(doc->project(), id_);
                return c ? c->point : Point2::center;
            },
            [doc, this](Point2 p) { CalloutEditing::setPoint(*doc, id_, p); });
    }
    aim_->update();
    {
        QSignalBlocker block(brand_);
        brand_->setChecked(!callout->color.has_value());
    }
    colorRow_->setVisible(callout->color.has_value());
    swatch_->setStyleSheet(QStringLiteral("background: %1;")
                               .arg(toQColor(callout->color.value_or(project.brand.color)).name(QColor::HexArgb)));
    enable_->setText(callout->isEnabled ? "Disable" : "Enable");
}

}  // namespace qm
