#include "app/inspector/inspector_view.hpp"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

#include "app/inspector/segment_editor_view.hpp"
#include "app/shell/theme.hpp"
#include "editor/editor_document.hpp"
#include "editor/inspector_imports.hpp"
#include "generated/builtin_music.hpp"

namespace qm {

namespace {

QString css(const QColor& c) { return c.name(QColor::HexArgb); }

QColor toQColor(const RGBA& c) {
    return QColor::fromRgbF(static_cast<float>(std::clamp(c.r, 0.0, 1.0)), static_cast<float>(std::clamp(c.g, 0.0, 1.0)),
                            static_cast<float>(std::clamp(c.b, 0.0, 1.0)), static_cast<float>(std::clamp(c.a, 0.0, 1.0)));
}

RGBA fromQColor(const QColor& picked) {
    const QColor c = picked.toRgb();
    if (!c.isValid()) return RGBA::white;
    return RGBA{c.redF(), c.greenF(), c.blueF(), c.alphaF()};
}

// A label that runs an action on a double click (the slider's reset).
class TitleLabel : public QLabel {
public:
    using QLabel::QLabel;
    std::function<void()> onDoubleClick;

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (onDoubleClick) onDoubleClick();
        e->accept();
    }
};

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

// A glyph for each tab's icon tile.
QString tabGlyph(InspectorTab tab) {
    switch (tab) {
        case InspectorTab::background: return QString::fromUtf8("▣");
        case InspectorTab::cursor: return QString::fromUtf8("➤");
        case InspectorTab::camera: return QString::fromUtf8("◉");
        case InspectorTab::captions: return QString::fromUtf8("☰");
        case InspectorTab::audio: return QString::fromUtf8("♫");
        case InspectorTab::keystrokes: return QString::fromUtf8("⌘");
        case InspectorTab::animation: return QString::fromUtf8("≋");
        case InspectorTab::brand: return QString::fromUtf8("✦");
        case InspectorTab::publish: return QString::fromUtf8("☷");
    }
    return {};
}

// The tab's glyph as an icon: secondary text colour, accent when the tab is chosen.
QIcon tabIcon(InspectorTab tab) {
    QIcon icon;
    for (bool on : {false, true}) {
        QPixmap pixmap(QSize(36, 24) * 2);
        pixmap.setDevicePixelRatio(2);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::TextAntialiasing);
        QFont f = p.font();
        f.setPointSizeF(15);
        p.setFont(f);
        p.setPen(on ? Theme::accent : Theme::textSecondary);
        p.drawText(QRectF(0, 0, 36, 24), Qt::AlignCenter, tabGlyph(tab));
        p.end();
        icon.addPixmap(pixmap, QIcon::Normal, on ? QIcon::On : QIcon::Off);
    }
    return icon;
}

}  // namespace

// One control on the page: its description and the widgets updated when the project changes.
struct InspectorView::Row {
    ControlSpec spec;
    QWidget* container = nullptr;  // shown or hidden as a whole
    QCheckBox* toggle = nullptr;
    QSlider* slider = nullptr;
    QLabel* value = nullptr;
    std::vector<QPushButton*> segments;
    QPushButton* swatch = nullptr;
    QLineEdit* hex = nullptr;
    QLineEdit* text = nullptr;
    QLabel* subtitle = nullptr;
    QComboBox* menu = nullptr;
    QLabel* fileName = nullptr;
    SliderScale scale;
};

QString InspectorView::styleSheet() {
    return QStringLiteral(
               "qm--InspectorView, #rail, #card, #page { background: %1; }"
               "#rail { border-right: 1px solid %2; }"
               "#card { border: none; border-right: 1px solid %2; }"
               "QLabel { color: %3; background: transparent; }"
               "#railButton { border: none; border-radius: 8px; color: %4; font-size: 9.5pt; font-weight: 500; "
               "  padding-top: 2px; }"
               "#railButton:hover { background: %7; }"
               "#railButton:checked { color: %5; background: %6; }"
               "#pageGlyph { color: %5; font-size: 13pt; }"
               "#pageTitle { font-size: 15pt; font-weight: 600; }"
               "#section { background: %8; border: 1px solid %2; border-radius: 12px; }"
               "#sectionTitle { color: %9; font-size: 8pt; font-weight: 600; letter-spacing: 0.9px; }"
               "#sectionSubtitle, #rowTitle { color: %4; font-size: 9.5pt; }"
               "#toggleTitle { color: %3; font-size: 10pt; font-weight: 500; }"
               "#toggleSubtitle { color: %9; font-size: 9pt; }"
               "#valueLabel { color: %3; background: %10; border-radius: 8px; padding: 2px 7px; "
               "  font-family: monospace; font-size: 8.5pt; font-weight: 500; }"
               "#note { background: %8; border-radius: 12px; }"
               "#noteText { color: %4; font-size: 10pt; }"
               "#segments { background: %10; border-radius: 9px; }"
               "#segment { border: none; border-radius: 7px; color: %4; font-size: 9pt; font-weight: 500; "
               "  min-height: 26px; padding: 0 2px; }"
               "#segment:checked { color: %3; background: %11; }"
               "#action { background: %10; color: %3; border: 1px solid %2; border-radius: 7px; padding: 6px 10px; "
               "  font-size: 9.5pt; }"
               "#action:hover { background: %8; }"
               "#action:disabled { color: %9; }"
               "QComboBox { background: %10; color: %3; border: 1px solid %2; border-radius: 7px; padding: 5px 8px; }"
               "QComboBox QAbstractItemView { background: %8; color: %3; selection-background-color: %6; }"
               "#swatch { border: 1px solid %2; border-radius: 6px; min-width: 38px; max-width: 38px; "
               "  min-height: 22px; max-height: 22px; }"
               "QLineEdit { background: %10; color: %3; border: 1px solid %2; border-radius: 6px; padding: 3px 6px; }"
               "QSlider::groove:horizontal { height: 4px; background: %10; border-radius: 2px; }"
               "QSlider::sub-page:horizontal { background: %5; border-radius: 2px; }"
               "QSlider::handle:horizontal { background: #f2f2f2; width: 14px; height: 14px; margin: -5px 0; "
               "  border-radius: 7px; }"
               "QScrollBar:vertical { background: transparent; width: 8px; }"
               "QScrollBar::handle:vertical { background: %2; border-radius: 4px; min-height: 30px; }"
               "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }")
        .arg(css(Theme::surface), css(Theme::hairline), css(Theme::textPrimary), css(Theme::textSecondary),
             css(Theme::accent), css(QColor(Theme::accent.red(), Theme::accent.green(), Theme::accent.blue(), 36)),
             css(Theme::elevated), css(Theme::elevated), css(Theme::textTertiary), css(Theme::control),
             css(QColor(Theme::background.red(), Theme::background.green(), Theme::background.blue(), 230)));
}

InspectorView::InspectorView(std::shared_ptr<EditorDocument> document, QWidget* parent)
    : QWidget(parent), document_(std::move(document)) {
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(styleSheet());
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* rail = new QFrame;
    rail->setObjectName("rail");
    rail->setFixedWidth(66);
    auto* railLayout = new QVBoxLayout(rail);
    railLayout->setContentsMargins(3, 10, 3, 10);
    railLayout->setSpacing(2);
    for (const TabInfo& info : inspectorTabs()) {
        auto* button = new QToolButton;
        button->setObjectName("railButton");
        button->setCheckable(true);
        button->setFixedSize(60, 50);
        button->setToolTip(QString::fromStdString(info.title));
        button->setText(QString::fromStdString(info.shortLabel));
        button->setIcon(tabIcon(info.tab));
        button->setIconSize(QSize(36, 24));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        const InspectorTab tab = info.tab;
        connect(button, &QToolButton::clicked, this, [this, tab] {
            document_->setInspectorTab(tab);
            document_->setSelection(Selection::none());
            refreshRail();
        });
        railLayout->addWidget(button, 0, Qt::AlignHCenter);
        tabButtons_.push_back(button);
    }
    railLayout->addStretch(1);
    row->addWidget(rail);

    scroll_ = new QScrollArea;
    scroll_->setObjectName("card");
    scroll_->setFixedWidth(318 + 1);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    row->addWidget(scroll_);

    std::weak_ptr<bool> alive = alive_;
    document_->observe([this, alive](EditorDocument::Field field) {
        if (alive.expired()) return;
        if (field == EditorDocument::Field::inspectorTab || field == EditorDocument::Field::selection) {
            // A selected timeline item shows its own editor in place of the tab's panel.
            auto* editor = dynamic_cast<SegmentEditorView*>(scroll_->widget());
            if (SegmentEditorView::handles(document_->selection)) {
                if (!editor) {
                    rows_.clear();
                    scroll_->setWidget(new SegmentEditorView(document_));
                }
            } else if (editor || document_->inspectorTab != shownTab_) {
                // The editor may be closing from one of its own buttons: it goes later.
                if (editor) static_cast<SegmentEditorView*>(scroll_->takeWidget())->retire();
                rebuildPage();
            }
            refreshRail();
        } else if (field == EditorDocument::Field::project) {
            refresh();
        }
    });
    shownTab_ = document_->inspectorTab;
    rebuildPage();
    refreshRail();
}

InspectorView::~InspectorView() { alive_.reset(); }

void InspectorView::refreshRail() {
    const bool onPage = document_->selection.kind == Selection::Kind::none;
    for (std::size_t i = 0; i < tabButtons_.size(); ++i) {
        QSignalBlocker block(tabButtons_[i]);
        tabButtons_[i]->setChecked(onPage && inspectorTabs()[i].tab == document_->inspectorTab);
    }
}

void InspectorView::rebuildPage() {
    shownTab_ = document_->inspectorTab;
    rows_.clear();
    page_ = new QWidget;
    page_->setObjectName("page");
    auto* layout = new QVBoxLayout(page_);
    layout->setContentsMargins(14, 12, 14, 20);
    layout->setSpacing(10);

    const TabInfo& info = tabInfo(shownTab_);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* glyph = new QLabel(tabGlyph(shownTab_));
    glyph->setObjectName("pageGlyph");
    auto* title = new QLabel(QString::fromStdString(info.title));
    title->setObjectName("pageTitle");
    header->addWidget(glyph);
    header->addWidget(title);
    header->addStretch(1);
    header->setContentsMargins(0, 8, 0, 8);
    layout->addLayout(header);

    QVBoxLayout* into = layout;
    for (ControlSpec& spec : panelSpec(shownTab_)) {
        auto row = std::make_unique<Row>();
        row->spec = std::move(spec);
        if (row->spec.kind == ControlSpec::Kind::section) {
            auto* frame = new QFrame;
            frame->setObjectName("section");
            auto* inner = new QVBoxLayout(frame);
            inner->setContentsMargins(14, 14, 14, 14);
            inner->setSpacing(10);
            auto* t = new QLabel(QString::fromStdString(row->spec.title).toUpper());
            t->setObjectName("sectionTitle");
            inner->addWidget(t);
            if (row->spec.subtitle || row->spec.subtitleText) {
                auto* s = new QLabel(QString::fromStdString(row->spec.subtitle.value_or("")));
                s->setObjectName("sectionSubtitle");
                s->setWordWrap(true);
                inner->addWidget(s);
                row->subtitle = s;
            }
            row->container = frame;
            layout->addWidget(frame);
            into = inner;
        } else if (row->spec.kind == ControlSpec::Kind::note) {
            buildRow(*row, layout);
            into = layout;
        } else {
            buildRow(*row, into);
        }
        rows_.push_back(std::move(row));
    }
    if (rows_.empty()) {
        auto* empty = new QLabel("Nothing to set here yet.");
        empty->setObjectName("noteText");
        layout->addWidget(empty);
    }
    layout->addStretch(1);
    scroll_->setWidget(page_);  // deletes the previous page
    refresh();
}

QWidget* InspectorView::buildRow(Row& row, QVBoxLayout* into) {
    using K = ControlSpec::Kind;
    const ControlSpec& spec = row.spec;
    auto* box = new QWidget;
    box->setAttribute(Qt::WA_TranslucentBackground);
    auto* doc = document_.get();
    const ControlSpec* s = &row.spec;
    switch (spec.kind) {
        case K::toggle: {
            auto* h = new QHBoxLayout(box);
            h->setContentsMargins(0, 2, 0, 2);
            h->setSpacing(12);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(3);
            auto* t = new QLabel(QString::fromStdString(spec.title));
            t->setObjectName("toggleTitle");
            t->setWordWrap(true);
            texts->addWidget(t);
            if (spec.subtitle) {
                auto* sub = new QLabel(QString::fromStdString(*spec.subtitle));
                sub->setObjectName("toggleSubtitle");
                sub->setWordWrap(true);
                texts->addWidget(sub);
            }
            h->addLayout(texts, 1);
            row.toggle = new Switch;
            h->addWidget(row.toggle, 0, Qt::AlignTop);
            connect(row.toggle, &QCheckBox::toggled, this, [doc, s](bool on) { writeFlag(*doc, *s, on); });
            break;
        }
        case K::slider: {
            auto* v = new QVBoxLayout(box);
            v->setContentsMargins(0, 2, 0, 2);
            v->setSpacing(5);
            auto* header = new QHBoxLayout;
            auto* t = new TitleLabel(QString::fromStdString(spec.title));
            t->setObjectName("rowTitle");
            if (spec.reset) {
                t->setToolTip("Double-click to reset");
                t->onDoubleClick = [doc, s] { writeNumber(*doc, *s, *s->reset); };
            }
            header->addWidget(t);
            header->addStretch(1);
            row.value = new QLabel;
            row.value->setObjectName("valueLabel");
            row.value->setAlignment(Qt::AlignCenter);
            // Value labels keep one width, measured on the widest text they can show.
            QFont mono("monospace");
            mono.setPointSizeF(8.5);
            mono.setWeight(QFont::Medium);
            const QFontMetrics fm(mono);
            int widest = 0;
            for (int i = 0; i <= 20; ++i)
                widest = std::max(widest, fm.horizontalAdvance(QString::fromStdString(
                                              spec.format(spec.lower + (spec.upper - spec.lower) * i / 20)) + "8"));
            row.value->setFixedWidth(widest + 16);
            header->addWidget(row.value);
            v->addLayout(header);
            row.scale = SliderScale{spec.lower, spec.upper, 1000};
            row.slider = new QSlider(Qt::Horizontal);
            row.slider->setRange(0, row.scale.ticks);
            v->addWidget(row.slider);
            const SliderScale scale = row.scale;
            connect(row.slider, &QSlider::valueChanged, this,
                    [doc, s, scale](int tick) { writeNumber(*doc, *s, scale.fromTick(tick)); });
            break;
        }
        case K::segmented: {
            auto* outer = new QHBoxLayout(box);
            outer->setContentsMargins(0, 0, 0, 0);
            auto* frame = new QFrame;
            frame->setObjectName("segments");
            auto* h = new QHBoxLayout(frame);
            h->setContentsMargins(3, 3, 3, 3);
            h->setSpacing(2);
            for (const auto& [value, label] : spec.options) {
                auto* b = new QPushButton(QString::fromStdString(label));
                b->setObjectName("segment");
                b->setCheckable(true);
                b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
                const std::string v = value;
                connect(b, &QPushButton::clicked, this, [doc, s, v] { writeChoice(*doc, *s, v); });
                h->addWidget(b);
                row.segments.push_back(b);
            }
            outer->addWidget(frame);
            break;
        }
        case K::color: {
            auto* h = new QHBoxLayout(box);
            h->setContentsMargins(0, 0, 0, 0);
            auto* t = new QLabel(QString::fromStdString(spec.title));
            t->setObjectName("rowTitle");
            h->addWidget(t);
            h->addStretch(1);
            row.swatch = new QPushButton;
            row.swatch->setObjectName("swatch");
            row.swatch->setCursor(Qt::PointingHandCursor);
            h->addWidget(row.swatch);
            connect(row.swatch, &QPushButton::clicked, this, [this, doc, s] {
                QColorDialog dialog(toQColor(s->getColor(doc->project())), this);
                dialog.setOption(QColorDialog::ShowAlphaChannel);
                dialog.setWindowTitle(QString::fromStdString(s->title));
                connect(&dialog, &QColorDialog::currentColorChanged, this,
                        [doc, s](const QColor& c) { writeColor(*doc, *s, fromQColor(c)); });
                dialog.exec();
            });
            break;
        }
        case K::hex: {
            auto* h = new QHBoxLayout(box);
            h->setContentsMargins(0, 0, 0, 0);
            auto* t = new QLabel("Hex");
            t->setObjectName("rowTitle");
            h->addWidget(t);
            h->addStretch(1);
            row.hex = new QLineEdit;
            row.hex->setPlaceholderText("#000000");
            row.hex->setFixedWidth(100);
            h->addWidget(row.hex);
            connect(row.hex, &QLineEdit::textEdited, this,
                    [doc, s](const QString& text) { writeHexColor(*doc, *s, text.toStdString()); });
            break;
        }
        case K::text: {
            auto* v = new QVBoxLayout(box);
            v->setContentsMargins(0, 0, 0, 0);
            v->setSpacing(5);
            auto* t = new QLabel(QString::fromStdString(spec.title));
            t->setObjectName("rowTitle");
            v->addWidget(t);
            row.text = new QLineEdit;
            if (spec.undoName == "Video Title") row.text->setPlaceholderText(QString::fromStdString(doc->project().name));
            v->addWidget(row.text);
            connect(row.text, &QLineEdit::textEdited, this,
                    [doc, s](const QString& value) { writeText(*doc, *s, value.toStdString()); });
            break;
        }
        case K::button: {
            auto* v = new QVBoxLayout(box);
            v->setContentsMargins(0, 2, 0, 2);
            v->setSpacing(4);
            auto* b = new QPushButton(QString::fromStdString(spec.title));
            b->setObjectName("action");
            b->setCursor(Qt::PointingHandCursor);
            v->addWidget(b);
            if (spec.subtitle) {
                auto* help = new QLabel(QString::fromStdString(*spec.subtitle));
                help->setObjectName("toggleSubtitle");
                help->setWordWrap(true);
                v->addWidget(help);
            }
            connect(b, &QPushButton::clicked, this, [doc, s] { s->action(*doc); });
            break;
        }
        case K::custom: {
            auto* h = new QHBoxLayout(box);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(10);
            if (spec.title == "musicMenu") {
                row.menu = new QComboBox;
                row.menu->setObjectName("menu");
                h->addWidget(row.menu, 1);
                connect(row.menu, &QComboBox::activated, this, [this, doc, &row](int index) {
                    const std::string tag = row.menu->itemData(index).toString().toStdString();
                    if (tag == "choose") {
                        const QString file = QFileDialog::getOpenFileName(
                            this, "Add background audio", {}, "Audio (*.mp3 *.m4a *.aac *.wav *.aif *.aiff *.mp4)");
                        if (!file.isEmpty()) importMusic(*doc, file.toStdString());
                        refresh();  // the menu shows the project's choice again
                    } else {
                        chooseMusic(*doc, tag);
                    }
                });
            } else {
                const bool image = spec.title == "imageRow";
                auto* b = new QPushButton(image ? "Choose Image…" : "Choose…");
                b->setObjectName("action");
                b->setCursor(Qt::PointingHandCursor);
                h->addWidget(b);
                row.fileName = new QLabel;
                row.fileName->setObjectName("toggleSubtitle");
                h->addWidget(row.fileName, 1);
                connect(b, &QPushButton::clicked, this, [this, doc, image] {
                    const QString file = QFileDialog::getOpenFileName(
                        this, image ? "Choose Image" : "Choose Logo", {},
                        "Images (*.png *.jpg *.jpeg *.heic *.tif *.tiff *.svg *.webp)");
                    if (file.isEmpty()) return;
                    if (image)
                        importBackgroundImage(*doc, file.toStdString());
                    else
                        importLogo(*doc, file.toStdString());
                });
            }
            break;
        }
        case K::note: {
            box->setObjectName("note");
            box->setAttribute(Qt::WA_TranslucentBackground, false);
            box->setAttribute(Qt::WA_StyledBackground);
            auto* h = new QHBoxLayout(box);
            h->setContentsMargins(14, 14, 14, 14);
            h->setSpacing(10);
            auto* icon = new QLabel(QString::fromUtf8("ⓘ"));
            icon->setObjectName("noteText");
            h->addWidget(icon, 0, Qt::AlignTop);
            auto* text = new QLabel(QString::fromStdString(spec.title));
            text->setObjectName("noteText");
            text->setWordWrap(true);
            h->addWidget(text, 1);
            break;
        }
        case K::section:
        case K::label: {
            auto* h = new QHBoxLayout(box);
            h->addWidget(new QLabel(QString::fromStdString(spec.title)));
            break;
        }
    }
    row.container = box;
    into->addWidget(box);
    return box;
}

void InspectorView::refresh() {
    const Project& project = document_->project();
    const PanelContext context{project, document_.get()};
    for (auto& row : rows_) {
        const ControlSpec& spec = row->spec;
        row->container->setVisible(spec.isShown(context));
        row->container->setEnabled(spec.isEnabled(context));
        if (row->toggle) {
            QSignalBlocker block(row->toggle);
            row->toggle->setChecked(spec.getFlag(project));
        }
        if (row->slider) {
            const double v = spec.getNumber(project);
            QSignalBlocker block(row->slider);
            // Leave a slider under the pointer where it is, so a drag never jumps back.
            if (row->scale.fromTick(row->slider->value()) != v && !row->slider->isSliderDown())
                row->slider->setValue(row->scale.toTick(v));
            row->value->setText(QString::fromStdString(spec.format(v)));
        }
        if (!row->segments.empty()) {
            const std::string current = spec.getChoice(project);
            for (std::size_t i = 0; i < row->segments.size(); ++i) {
                QSignalBlocker block(row->segments[i]);
                row->segments[i]->setChecked(spec.options[i].first == current);
            }
        }
        if (row->swatch) {
            const QColor c = toQColor(spec.getColor(project));
            row->swatch->setStyleSheet(QStringLiteral("background: %1;").arg(c.name(QColor::HexArgb)));
        }
        if (row->menu) {
            QSignalBlocker block(row->menu);
            row->menu->clear();
            row->menu->addItem("None", "none");
            for (const auto& track : BuiltinMusic::tracks())
                row->menu->addItem(QString::fromStdString(track.name), QString::fromStdString(track.id));
            if (project.audio.musicPath)
                row->menu->addItem(
                    QString::fromStdString(std::filesystem::path(*project.audio.musicPath).filename().string()),
                    "custom");
            row->menu->addItem("Add background audio…", "choose");
            const QString current = project.audio.musicPath ? QString("custom")
                                    : project.audio.musicBuiltinID
                                        ? QString::fromStdString(*project.audio.musicBuiltinID)
                                        : QString("none");
            row->menu->setCurrentIndex(std::max(0, row->menu->findData(current)));
        }
        if (row->fileName) {
            const auto& path =
                spec.title == "imageRow" ? project.look.background.imagePath : project.brand.watermarkPath;
            row->fileName->setText(path ? QString::fromStdString(std::filesystem::path(*path).filename().string())
                                        : QString());
        }
        if (row->subtitle && spec.subtitleText) row->subtitle->setText(QString::fromStdString(spec.subtitleText(context)));
        if (row->text && row->text->text().toStdString() != spec.getText(project)) {
            QSignalBlocker block(row->text);
            row->text->setText(QString::fromStdString(spec.getText(project)));
        }
        if (row->hex && !row->hex->hasFocus()) {
            QSignalBlocker block(row->hex);
            row->hex->setText(QString::fromStdString(spec.getColor(project).hexString()));
        }
    }
}

}  // namespace qm
