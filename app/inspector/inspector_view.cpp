#include "app/inspector/inspector_view.hpp"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QLocale>
#include <QMenu>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QPointer>
#include <QApplication>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

#include "ai/ai_service_client.hpp"
#include "app/controls/permission_requests.hpp"
#include "app/inspector/callout_editor.hpp"
#include "app/inspector/inspector_widgets.hpp"
#include "app/inspector/segment_editor_view.hpp"
#include "app/look/confirm_delete.hpp"
#include "app/look/icons.hpp"
#include "app/look/theme.hpp"
#include "core/ai/ai_protocol.hpp"
#include "core/motion/timeline_mapper.hpp"
#include "core/settings/brand_kit_store.hpp"
#include "core/settings/user_defaults.hpp"
#include "editor/editor_document.hpp"
#include "editor/file_commands.hpp"
#include "editor/inspector_imports.hpp"
#include "editor/preview_engine.hpp"
#include "generated/builtin_music.hpp"
#include "generated/click_track_builder.hpp"
#include "render/wallpaper_catalog.hpp"

namespace qm {

using namespace inspector;

namespace {

QString css(const QColor& c) { return c.name(QColor::HexArgb); }

// The symbol of each tab.
Icon tabSymbol(InspectorTab tab) {
    switch (tab) {
        case InspectorTab::background: return Icon::background;
        case InspectorTab::cursor: return Icon::cursor;
        case InspectorTab::camera: return Icon::camera;
        case InspectorTab::captions: return Icon::captions;
        case InspectorTab::audio: return Icon::music;
        case InspectorTab::keystrokes: return Icon::keyboard;
        case InspectorTab::animation: return Icon::animation;
        case InspectorTab::brand: return Icon::sparkle;
        case InspectorTab::publish: return Icon::publish;
    }
    return Icon::info;
}

// The tab's symbol as an icon: secondary text colour, accent when the tab is chosen.
QIcon tabIcon(InspectorTab tab) { return twoStateIcon(tabSymbol(tab), QSize(36, 24), Theme::textSecondary, Theme::accent); }

// The icon of a corner choice ("topLeft" …), none for other choices.
std::optional<Icon> cornerIcon(const std::string& value) {
    if (value == "topLeft") return Icon::cornerTopLeft;
    if (value == "topRight") return Icon::cornerTopRight;
    if (value == "bottomLeft") return Icon::cornerBottomLeft;
    if (value == "bottomRight") return Icon::cornerBottomRight;
    return std::nullopt;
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
    std::function<void()> update;  // custom rows follow the document here
};

namespace {
// The menus' down chevron as a picture file the style sheet can name, drawn once per run.
QString chevronFile() {
    static QTemporaryDir folder;
    static const QString path = [] {
        const QString file = folder.filePath("menu-chevron.png");
        QPixmap pixmap(QSize(10, 6) * 2);
        pixmap.setDevicePixelRatio(2);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Theme::textSecondary, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(1.5, 1.5), QPointF(5, 4.5), QPointF(8.5, 1.5)}));
        p.end();
        return pixmap.save(file) ? file : QString();
    }();
    return path;
}
}  // namespace

QString InspectorView::styleSheet() {
    return QStringLiteral(
               "qm--InspectorView, #rail, #railContent, #card, #page { background: %1; }"
               "#rail { border: none; border-right: 1px solid %2; }"
               "#card { border: none; border-right: 1px solid %2; }"
               "QLabel { color: %3; background: transparent; }"
               "#railButton { border: none; border-radius: 8px; color: %4; font-size: 9.5pt; font-weight: 500; "
               "  padding-top: 2px; }"
               "#railButton:hover { background: %7; }"
               "#railButton:checked { color: %5; background: %6; }"
               "#pageGlyph { color: %5; font-size: 13pt; }"
               "#pageTitle, #editorTitle { font-size: 15pt; font-weight: 600; }"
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
               "  min-height: 26px; padding: 0 8px; }"
               "#segments[dense=\"true\"] #segment { padding: 0 2px; }"
               "#segment:checked { color: %3; background: %11; }"
               "#action { background: %10; color: %3; border: 1px solid %2; border-radius: 7px; padding: 6px 8px; "
               "  font-size: 9.5pt; }"
               "#action:hover { background: %8; }"
               "#action[menu=\"true\"] { padding-right: 24px; }"
               "#action::menu-indicator { image: url(%12); width: 10px; height: 6px; subcontrol-origin: padding;"
               "  subcontrol-position: center right; right: 9px; }"
               "#action:disabled { color: %9; }"
               "QComboBox { background: %10; color: %3; border: 1px solid %2; border-radius: 7px; padding: 5px 8px; }"
               "QComboBox::drop-down { border: none; width: 20px; background: transparent; }"
               "QComboBox::down-arrow { image: url(%12); width: 10px; height: 6px; }"
               "QComboBox QAbstractItemView { background: %8; color: %3; selection-background-color: %6; }"
               "#swatch { border: 1px solid %2; border-radius: 6px; min-width: 38px; max-width: 38px; "
               "  min-height: 22px; max-height: 22px; }"
               "QLineEdit { background: %10; color: %3; border: 1px solid %2; border-radius: 6px; padding: 3px 6px; }"
               "QSlider::groove:horizontal { height: 4px; background: %10; border-radius: 2px; }"
               "QSlider::sub-page:horizontal { background: %5; border-radius: 2px; }"
               "QSlider::handle:horizontal { background: #f2f2f2; width: 14px; height: 14px; margin: -5px 0; "
               "  border-radius: 7px; }"
               "#backButton { background: %10; border: none; border-radius: 14px; }"
               "#backButton:hover { background: %8; }"
               "#stepButton { background: %10; color: %3; border: 1px solid %2; border-radius: 6px; font-weight: 600; }"
               "#stepButton:disabled { color: %9; }"
               "#editorDetail { color: %9; font-family: monospace; font-size: 8.5pt; }"
               "#chip { background: %10; color: %3; border: none; border-radius: 14px; padding: 0 11px; "
               "  font-size: 9.5pt; }"
               "#chip:checked { background: %5; color: #062318; font-weight: 600; }"
               "#kindCard { background: %10; color: %4; border: 1.5px solid transparent; border-radius: 10px; "
               "  font-size: 9pt; font-weight: 500; }"
               "#kindCard:checked { color: %5; background: %6; border-color: %5; }"
               "#plainLink { background: transparent; border: none; color: %4; font-size: 9pt; padding: 0; "
               "  text-align: left; }"
               "#accentLink { background: transparent; border: none; color: %5; font-size: 9pt; padding: 0; "
               "  text-align: left; }"
               "#destructive { background: %10; color: #ff6b6b; border: 1px solid %2; border-radius: 7px; "
               "  padding: 6px 10px; font-size: 9.5pt; }"
               "#disclosure { background: transparent; border: none; color: %3; font-size: 11pt; font-weight: 500; "
               "  text-align: left; padding: 0; }"
               "#plainText { color: %4; font-size: 10pt; }"
               "#faintText { color: %9; font-size: 9pt; }"
               "#chapterTime { background: transparent; border: none; color: %5; font-family: monospace; "
               "  font-size: 8.5pt; text-align: left; padding: 0; }"
               "#chapterTitle { background: transparent; border: none; padding: 2px 0; }"
               "#chapterRemove { background: transparent; border: none; color: %9; font-weight: 700; }"
               "#aiButton { border: none; border-radius: 8px; color: #062318; font-size: 9.5pt; font-weight: 600; "
               "  min-height: 30px; background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #3ddc97, "
               "  stop:1 #4fa8ff); }"
               "#aiButton:disabled { color: rgba(6, 35, 24, 150); }"
               "#aiButton[ready=\"false\"] { background: %10; color: %9; }"
               "QPlainTextEdit { background: #292a2f; color: %3; border: none; border-radius: 6px; padding: 4px; }"
               "QSpinBox { background: %10; color: %3; border: 1px solid %2; border-radius: 6px; padding: 3px 6px; }"
               "QProgressBar { background: %10; border: none; border-radius: 3px; max-height: 6px; }"
               "QProgressBar::chunk { background: %5; border-radius: 3px; }"
               "QScrollBar:vertical { background: transparent; width: 8px; }"
               "QScrollBar::handle:vertical { background: %2; border-radius: 4px; min-height: 30px; }"
               "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }")
        .arg(css(Theme::surface), css(Theme::hairline), css(Theme::textPrimary), css(Theme::textSecondary),
             css(Theme::accent), css(QColor(Theme::accent.red(), Theme::accent.green(), Theme::accent.blue(), 36)),
             css(Theme::elevated), css(Theme::elevated), css(Theme::textTertiary), css(Theme::control),
             css(QColor(Theme::background.red(), Theme::background.green(), Theme::background.blue(), 230)),
             chevronFile());
}

InspectorView::InspectorView(std::shared_ptr<EditorDocument> document, QWidget* parent, InspectorServices services)
    : QWidget(parent), document_(std::move(document)), services_(std::move(services)) {
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(styleSheet());
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // The rail scrolls (wheel, no bar) when the window is too short for its nine buttons, so
    // the buttons keep their size and none is cut off.
    rail_ = new QScrollArea;
    rail_->setObjectName("rail");
    rail_->setFixedWidth(66);
    rail_->setFrameShape(QFrame::NoFrame);
    rail_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rail_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rail_->setWidgetResizable(true);
    auto* railContent = new QWidget;
    railContent->setObjectName("railContent");
    auto* railLayout = new QVBoxLayout(railContent);
    railLayout->setContentsMargins(0, 10, 0, 10);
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
    rail_->setWidget(railContent);
    row->addWidget(rail_);

    scroll_ = new QScrollArea;
    scroll_->setObjectName("card");
    scroll_->setFixedWidth(318 + 1);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    row->addWidget(scroll_);

    std::weak_ptr<bool> alive = alive_;
    document_->observe([this, alive](EditorDocument::Field field) {
        if (alive.expired()) return;
        using F = EditorDocument::Field;
        if (field == F::inspectorTab || field == F::selection) {
            showSelection();
            refreshRail();
        } else if (field == F::project) {
            // An undo that takes the selected item away leaves its editor for the tab page.
            if (callout_) callout_->refresh();
            refresh();
        } else if (field == F::voiceProgress || field == F::transcribeProgress || field == F::chapterStatus ||
                   field == F::aiStatus || field == F::visibleTracks || field == F::notice) {
            refresh();
        }
    });
    if (services_.brandKits) {
        kitObserver_ = services_.brandKits->addObserver([this, alive] {
            if (!alive.expired()) refresh();
        });
    }
    shownTab_ = document_->inspectorTab();
    rebuildPage();
    showSelection();
    refreshRail();
}

InspectorView::~InspectorView() {
    alive_.reset();
    if (services_.brandKits && kitObserver_) services_.brandKits->removeObserver(kitObserver_);
}

void InspectorView::showSelection() {
    const Selection selection = document_->selection();
    if (selection.kind == Selection::Kind::none) {
        if (onItem_ || document_->inspectorTab() != shownTab_) rebuildPage();
        return;
    }
    // Another item of the same kind keeps the editor and hands it the new item.
    if (onItem_ && selection.kind == shownItem_.kind) {
        shownItem_ = selection;
        if (callout_) callout_->setCalloutId(selection.id);
        return;
    }
    rows_.clear();
    callout_ = nullptr;
    onItem_ = true;
    shownItem_ = selection;
    page_ = new QWidget;
    page_->setObjectName("page");
    auto* layout = new QVBoxLayout(page_);
    layout->setContentsMargins(14, 12, 14, 20);
    layout->setSpacing(10);
    QWidget* editor = nullptr;
    if (selection.kind == Selection::Kind::callout) {
        callout_ = new CalloutEditor(document_, selection.id);
        editor = callout_;
    } else {
        editor = itemEditor();
    }
    if (editor) layout->addWidget(editor);
    layout->addStretch(1);
    replacePage(page_);
}

// The editors of clips, zooms, layouts, masks and typing stretches plug in here; they are
// built with the document and the selected item, and find their item in the project.
void InspectorView::replacePage(QWidget* page) {
    // The old page may hold the very button whose click led here (a back button, "Remove"):
    // it is silenced and deleted once the click has been handled.
    if (QWidget* old = scroll_->takeWidget()) {
        old->hide();
        // A segment editor stops following the document at once.
        for (QWidget* child : old->findChildren<QWidget*>())
            if (auto* editor = dynamic_cast<SegmentEditorView*>(child)) editor->retire();
        for (QObject* child : old->findChildren<QObject*>()) child->blockSignals(true);
        old->deleteLater();
    }
    scroll_->setWidget(page);
}

QWidget* InspectorView::itemEditor() {
    if (!SegmentEditorView::handles(document_->selection())) return nullptr;
    return new SegmentEditorView(document_);
}

void InspectorView::refreshRail() {
    const bool onPage = document_->selection().kind == Selection::Kind::none;
    for (std::size_t i = 0; i < tabButtons_.size(); ++i) {
        QSignalBlocker block(tabButtons_[i]);
        tabButtons_[i]->setChecked(onPage && inspectorTabs()[i].tab == document_->inspectorTab());
    }
    if (document_->inspectorTab() != revealedTab_) {
        revealedTab_ = document_->inspectorTab();
        // Once the rail has its geometry: a tab chosen by a key, a menu or a launch switch
        // may lie below the part of a short rail that is shown.
        QTimer::singleShot(0, this, [this] { revealCurrentTab(); });
    }
}

void InspectorView::revealCurrentTab() {
    const auto& tabs = inspectorTabs();
    for (std::size_t i = 0; i < tabButtons_.size() && i < tabs.size(); ++i)
        if (tabs[i].tab == document_->inspectorTab()) rail_->ensureWidgetVisible(tabButtons_[i], 0, 10);
}

void InspectorView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    QTimer::singleShot(0, this, [this] { revealCurrentTab(); });
}

void InspectorView::rebuildPage() {
    shownTab_ = document_->inspectorTab();
    onItem_ = false;
    shownItem_ = Selection::none();
    callout_ = nullptr;
    advancedOpen_ = false;
    rows_.clear();
    page_ = new QWidget;
    page_->setObjectName("page");
    auto* layout = new QVBoxLayout(page_);
    layout->setContentsMargins(14, 12, 14, 20);
    layout->setSpacing(10);

    const TabInfo& info = tabInfo(shownTab_);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* glyph = iconLabel(tabSymbol(shownTab_), 18, Theme::accent);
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
            std::optional<QString> subtitle;
            if (row->spec.subtitle || row->spec.subtitleText)
                subtitle = QString::fromStdString(row->spec.subtitle.value_or(""));
            const Section section = makeSection(QString::fromStdString(row->spec.title), subtitle);
            row->subtitle = section.subtitle;
            row->container = section.frame;
            layout->addWidget(section.frame);
            into = section.content;
        } else if (row->spec.kind == ControlSpec::Kind::note ||
                   (row->spec.kind == ControlSpec::Kind::custom && row->spec.subtitle == "page")) {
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
    replacePage(page_);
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
            delete box;
            Switch* sw = nullptr;
            std::optional<QString> subtitle;
            if (spec.subtitle && !spec.subtitle->empty()) subtitle = QString::fromStdString(*spec.subtitle);
            box = makeToggleRow(QString::fromStdString(spec.title), subtitle, &sw);
            row.toggle = sw;
            connect(row.toggle, &QCheckBox::toggled, this, [doc, s](bool on) { writeFlag(*doc, *s, on); });
            break;
        }
        case K::slider: {
            auto* v = new QVBoxLayout(box);
            v->setContentsMargins(0, 2, 0, 2);
            v->setSpacing(5);
            auto* header = new QHBoxLayout;
            auto* t = new ResetLabel(QString::fromStdString(spec.title));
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
                if (const auto corner = cornerIcon(value)) {
                    // Corners read best as a picture of the frame with that corner marked.
                    b->setText(QString());
                    b->setIcon(twoStateIcon(*corner, QSize(18, 18), Theme::textSecondary, Theme::textPrimary));
                    b->setIconSize(QSize(18, 18));
                    b->setToolTip(QString::fromStdString(label));
                    b->setAccessibleName(QString::fromStdString(label));
                }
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
                pickColour(*doc, this, QString::fromStdString(s->title), toQColor(s->getColor(doc->project())),
                           s->setColor, s->undoName);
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
            // A text field shows its title as the placeholder.
            row.text = new QLineEdit;
            row.text->setPlaceholderText(QString::fromStdString(spec.placeholder.empty() ? spec.title : spec.placeholder));
            if (spec.undoName == "Video Title") row.text->setPlaceholderText(QString::fromStdString(doc->project().name));
            v->addWidget(row.text);
            // A longer explanation than the narrow field can show stands under it in full.
            if (!spec.placeholder.empty() && spec.placeholder != "link" &&
                row.text->fontMetrics().horizontalAdvance(row.text->placeholderText()) > 230) {
                // The field keeps the explanation's first clause ("Words to recognize").
                row.text->setPlaceholderText(QString::fromStdString(spec.placeholder.substr(0, spec.placeholder.find(','))));
                auto* help = new QLabel(QString::fromStdString(spec.placeholder));
                help->setObjectName("toggleSubtitle");
                help->setWordWrap(true);
                v->addWidget(help);
            }
            connect(row.text, &QLineEdit::textEdited, this,
                    [doc, s](const QString& value) { writeText(*doc, *s, value.toStdString()); });
            break;
        }
        case K::button: {
            auto* v = new QVBoxLayout(box);
            v->setContentsMargins(0, 2, 0, 2);
            v->setSpacing(4);
            auto* b = new QPushButton(QString::fromStdString(spec.title));
            b->setObjectName(spec.placeholder == "link" ? "accentLink" : "action");
            b->setCursor(Qt::PointingHandCursor);
            v->addWidget(b, 0, spec.placeholder == "link" ? Qt::AlignLeft : Qt::Alignment());
            if (spec.subtitle) b->setToolTip(QString::fromStdString(*spec.subtitle));
            connect(b, &QPushButton::clicked, this, [doc, s] { s->action(*doc); });
            break;
        }
        case K::custom: {
            delete box;
            buildCustom(row, into);
            return row.container;
        }
        case K::note: {
            box->setObjectName("note");
            // Translucency also turned the system background off, which a styled card needs.
            box->setAttribute(Qt::WA_TranslucentBackground, false);
            box->setAttribute(Qt::WA_NoSystemBackground, false);
            box->setAttribute(Qt::WA_StyledBackground);
            auto* h = new QHBoxLayout(box);
            h->setContentsMargins(14, 14, 14, 14);
            h->setSpacing(10);
            h->addWidget(iconLabel(Icon::info, 15, Theme::textSecondary), 0, Qt::AlignTop);
            auto* text = new QLabel(QString::fromStdString(spec.title));
            text->setObjectName("noteText");
            text->setWordWrap(true);
            h->addWidget(text, 1);
            break;
        }
        case K::section:
        case K::label: {
            auto* h = new QHBoxLayout(box);
            h->setContentsMargins(0, 0, 0, 0);
            auto* label = new QLabel(QString::fromStdString(spec.title));
            label->setObjectName("plainText");
            label->setWordWrap(true);
            h->addWidget(label);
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
        row->container->setVisible(spec.isShown(context) && (!spec.advanced || advancedOpen_));
        row->container->setEnabled(spec.isEnabled(context));
        if (row->update) {
            row->update();
            // What the row shows may have changed its height: measure it again.
            if (row->container->layout()) row->container->layout()->invalidate();
            row->container->updateGeometry();
        }
        if (row->toggle) {
            QSignalBlocker block(row->toggle);
            row->toggle->setChecked(spec.getDocFlag ? spec.getDocFlag(*document_) : spec.getFlag(project));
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

// ---- Rows the panels build by name ------------------------------------------------------------

namespace qm {

namespace {

// A file name cut in the middle to the width the label is given, never widening its row;
// the whole name is its tooltip.
class ElidedLabel : public QLabel {
public:
    ElidedLabel() {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setMinimumWidth(0);
    }
    void setFullText(const QString& text) {
        full_ = text;
        setToolTip(text);
        fit();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        fit();
    }

private:
    void fit() { setText(fontMetrics().elidedText(full_, Qt::ElideMiddle, std::max(0, contentsRect().width()))); }
    QString full_;
};

// A grid tile: a wallpaper preview or a gradient swatch, outlined in the accent when chosen.
class Tile : public QPushButton {
public:
    Tile() {
        setFixedHeight(46);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setMinimumWidth(10);
        setCursor(Qt::PointingHandCursor);
    }
    std::optional<QImage> image;
    std::optional<GradientSpec> gradient;
    bool selected = false;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath clip;
        clip.addRoundedRect(r, 8, 8);
        p.setClipPath(clip);
        if (gradient) {
            QLinearGradient g(r.topLeft(), r.bottomRight());
            g.setColorAt(0, toQColor(RGBA{gradient->start.r, gradient->start.g, gradient->start.b, 1}));
            g.setColorAt(1, toQColor(RGBA{gradient->end.r, gradient->end.g, gradient->end.b, 1}));
            p.fillRect(r, g);
        } else {
            p.fillRect(r, QColor(255, 255, 255, 15));
            if (image && !image->isNull()) {
                const QSizeF fill = QSizeF(image->size()).scaled(r.size(), Qt::KeepAspectRatioByExpanding);
                p.drawImage(QRectF(r.center().x() - fill.width() / 2, r.center().y() - fill.height() / 2, fill.width(),
                                   fill.height()),
                            *image);
            }
        }
        p.setClipping(false);
        p.setBrush(Qt::NoBrush);
        if (selected) {
            p.setPen(QPen(Theme::accent, 2));
            p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 7, 7);
        } else {
            p.setPen(QPen(QColor(255, 255, 255, 20), 1));
            p.drawRoundedRect(r, 8, 8);
        }
    }
};

// A camera position tile: a dot in its corner, accent and outlined when chosen.
class CornerTile : public QPushButton {
public:
    explicit CornerTile(CameraCorner corner) : corner_(corner) {
        // 64 points wide where the card allows, narrower rather than wider than the card.
        setFixedHeight(40);
        setMinimumWidth(44);
        setMaximumWidth(64);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
    }
    bool selected = false;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(selected ? QPen(QColor(255, 255, 255, 153), 1) : Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 15));
        p.drawRoundedRect(r, 6, 6);
        const bool right = corner_ == CameraCorner::topRight || corner_ == CameraCorner::bottomRight;
        const bool bottom = corner_ == CameraCorner::bottomLeft || corner_ == CameraCorner::bottomRight;
        const QRectF dot(right ? width() - 5 - 12 : 5, bottom ? height() - 5 - 12 : 5, 12, 12);
        p.setPen(Qt::NoPen);
        p.setBrush(selected ? Theme::accent : QColor(255, 255, 255, 102));
        p.drawEllipse(dot);
    }

private:
    CameraCorner corner_;
};

QString fileNameOf(const std::optional<std::string>& path) {
    return path ? QString::fromStdString(std::filesystem::path(*path).filename().string()) : QString();
}

// Said under an AI button while no AI service is set up: what is missing and where to add it.
QLabel* aiNotSetUpLabel() {
    auto* label = new QLabel(QString::fromUtf8(AIProtocol::notSetUpText.data(), int(AIProtocol::notSetUpText.size())));
    label->setObjectName("aiNotSetUp");
    label->setWordWrap(true);
    label->setStyleSheet("color: rgba(255,214,10,0.85); font-size: 9pt;");
    return label;
}

QPushButton* actionButton(const QString& title) {
    auto* b = new QPushButton(title);
    b->setObjectName("action");
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// A menu whose entries are (stored value, title); refilled only when its entries change.
void fillMenu(QComboBox* menu, const std::vector<std::pair<QString, QString>>& entries, const QString& current) {
    QSignalBlocker block(menu);
    bool same = menu->count() == static_cast<int>(entries.size());
    for (int i = 0; same && i < menu->count(); ++i)
        same = menu->itemData(i).toString() == entries[i].first && menu->itemText(i) == entries[i].second;
    if (!same) {
        menu->clear();
        for (const auto& [value, title] : entries) menu->addItem(title, value);
    }
    menu->setCurrentIndex(std::max(0, menu->findData(current)));
}

}  // namespace

void InspectorView::buildCustom(Row& row, QVBoxLayout* into) {
    const std::string& name = row.spec.title;
    EditorDocument* doc = document_.get();
    auto* box = new QWidget;
    box->setAttribute(Qt::WA_TranslucentBackground);
    row.container = box;
    into->addWidget(box);
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    auto menuRow = [&](QComboBox*& menu) {
        menu = new QComboBox;
        menu->setObjectName("menu");
        menu->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        menu->setMinimumContentsLength(6);
        h->addWidget(menu, 1);
    };

    if (name == "musicMenu") {
        menuRow(row.menu);
        QComboBox* menu = row.menu;
        connect(menu, &QComboBox::activated, this, [this, doc, menu](int index) {
            const std::string tag = menu->itemData(index).toString().toStdString();
            if (tag == "choose") {
                const QString file = QFileDialog::getOpenFileName(this, "Add background audio", {},
                                                                  "Audio (*.mp3 *.m4a *.aac *.wav *.aif *.aiff *.mp4)");
                if (!file.isEmpty()) importMusic(*doc, file.toStdString());
                refresh();  // the menu shows the project's choice again
            } else {
                chooseMusic(*doc, tag);
            }
        });
        row.update = [doc, menu] {
            const Project& p = doc->project();
            std::vector<std::pair<QString, QString>> entries{{"none", "None"}};
            for (const auto& track : BuiltinMusic::tracks())
                entries.emplace_back(QString::fromStdString(track.id), QString::fromStdString(track.name));
            if (p.audio.musicPath) entries.emplace_back("custom", fileNameOf(p.audio.musicPath));
            entries.emplace_back("choose", "Add background audio…");
            const QString current = p.audio.musicPath       ? QString("custom")
                                    : p.audio.musicBuiltinID ? QString::fromStdString(*p.audio.musicBuiltinID)
                                                             : QString("none");
            fillMenu(menu, entries, current);
        };
    } else if (name == "imageRow" || name == "logoRow") {
        const bool image = name == "imageRow";
        auto* label = new ElidedLabel;
        label->setObjectName("faintText");
        auto* b = actionButton(image ? "Choose Image…" : "Choose…");
        if (image) {
            h->addWidget(b);
            h->addWidget(label, 1);
        } else {
            h->addWidget(label, 1);
            h->addWidget(b);
        }
        connect(b, &QPushButton::clicked, this, [this, doc, image] {
            const QString file = QFileDialog::getOpenFileName(this, image ? "Choose Image" : "Choose Logo", {},
                                                              "Images (*.png *.jpg *.jpeg *.heic *.tif *.tiff *.svg *.webp)");
            if (file.isEmpty()) return;
            if (image)
                importBackgroundImage(*doc, file.toStdString());
            else
                importLogo(*doc, file.toStdString());
        });
        row.update = [doc, label, image] {
            const Project& p = doc->project();
            const QString text = fileNameOf(image ? p.look.background.imagePath : p.brand.watermarkPath);
            const QString shown = !text.isEmpty() || image ? text : QString("No image chosen");
            label->setFullText(shown);
        };
    } else if (name == "wallpaperGrid" || name == "gradientGrid") {
        const bool wallpapers = name == "wallpaperGrid";
        auto* grid = new QGridLayout;
        grid->setSpacing(8);
        h->addLayout(grid, 1);
        std::vector<Tile*> tiles;
        std::vector<std::string> ids;
        if (wallpapers) {
            std::vector<WallpaperCatalog::Item> items = WallpaperCatalog::builtins();
            for (auto& item : WallpaperCatalog::systemWallpapers()) items.push_back(item);
            for (const auto& item : items) {
                auto* tile = new Tile;
                tile->setToolTip(QString::fromStdString(item.name));
                // The preview is drawn on a worker and handed back to the tile, if it still exists.
                QPointer<Tile> target(tile);
                QThreadPool::globalInstance()->start([target, id = item.id] {
                    std::optional<QImage> image = WallpaperCatalog::image(id, 200);
                    QMetaObject::invokeMethod(
                        qApp,
                        [target, image = std::move(image)] {
                            if (!target) return;
                            target->image = image;
                            target->update();
                        },
                        Qt::QueuedConnection);
                });
                const std::string id = item.id;
                connect(tile, &QPushButton::clicked, this, [doc, id] {
                    doc->edit("Wallpaper", std::nullopt, [&](Project& p) { p.look.background.wallpaperID = id; });
                });
                tiles.push_back(tile);
                ids.push_back(id);
            }
        } else {
            for (const GradientSpec& preset : gradientPresets()) {
                auto* tile = new Tile;
                tile->gradient = preset;
                connect(tile, &QPushButton::clicked, this, [doc, preset] {
                    doc->edit("Gradient", std::nullopt, [&](Project& p) { p.look.background.gradient = preset; });
                });
                tiles.push_back(tile);
            }
        }
        for (std::size_t i = 0; i < tiles.size(); ++i) grid->addWidget(tiles[i], int(i / 4), int(i % 4));
        row.update = [doc, tiles, ids, wallpapers] {
            const BackgroundSettings& b = doc->project().look.background;
            for (std::size_t i = 0; i < tiles.size(); ++i) {
                const bool on = wallpapers ? ids[i] == b.wallpaperID : gradientPresets()[i] == b.gradient;
                if (tiles[i]->selected != on) {
                    tiles[i]->selected = on;
                    tiles[i]->update();
                }
            }
        };
    } else if (name == "soundMenu" || name == "layoutMenu" || name == "lookMenu" || name == "languageMenu") {
        if (name == "lookMenu" || name == "languageMenu") {
            auto* t = new QLabel(name == "lookMenu" ? "Look" : "Language");
            t->setObjectName("rowTitle");
            h->addWidget(t);
        }
        menuRow(row.menu);
        QComboBox* menu = row.menu;
        std::vector<std::pair<QString, QString>> entries;
        if (name == "soundMenu") {
            entries.emplace_back("", "None");
            for (const auto& sound : ClickTrackBuilder::sounds())
                entries.emplace_back(QString::fromStdString(std::string(sound.id)),
                                     QString::fromStdString(std::string(sound.name)));
        } else if (name == "layoutMenu") {
            entries = {{"overlay", "Camera overlay"},
                       {"fullscreen", "Fullscreen camera"},
                       {"split", "Split screen"},
                       {"screenOnly", "Screen only"}};
        } else if (name == "lookMenu") {
            for (const auto& [look, stored] : EnumStrings<CameraLook>::names) {
                QString title = QString::fromStdString(std::string(stored));
                title[0] = title[0].toUpper();
                entries.emplace_back(QString::fromStdString(std::string(stored)), title);
            }
        } else {
            entries.emplace_back("", "Automatic");
            for (const std::string& code : captionLanguages()) {
                const QLocale locale(QString::fromStdString(code));
                QString title = locale.nativeLanguageName().isEmpty()
                                    ? QString::fromStdString(code)
                                    : QLocale::languageToString(locale.language()) + " (" +
                                          QLocale::territoryToString(locale.territory()) + ")";
                entries.emplace_back(QString::fromStdString(code), title);
            }
        }
        fillMenu(menu, entries, {});
        connect(menu, &QComboBox::activated, this, [doc, menu, name](int index) {
            const std::string v = menu->itemData(index).toString().toStdString();
            if (name == "soundMenu") {
                doc->edit("Click Sound", "Click Sound", [&](Project& p) {
                    if (v.empty())
                        p.look.cursor.clickSoundID.reset();
                    else
                        p.look.cursor.clickSoundID = v;
                });
            } else if (name == "layoutMenu") {
                doc->edit("Default Layout", "Default Layout", [&](Project& p) {
                    if (auto l = fromString<CameraLayout>(v)) p.look.camera.defaultLayout = *l;
                });
            } else if (name == "lookMenu") {
                doc->edit("Camera Look", "Camera Look", [&](Project& p) {
                    if (auto l = fromString<CameraLook>(v)) p.look.camera.look = *l;
                });
            } else {
                doc->edit("Caption Language", "Caption Language", [&](Project& p) {
                    if (v.empty())
                        p.captions.languageCode.reset();
                    else
                        p.captions.languageCode = v;
                });
            }
        });
        row.update = [doc, menu, name] {
            const Project& p = doc->project();
            QString current;
            if (name == "soundMenu")
                current = QString::fromStdString(p.look.cursor.clickSoundID.value_or(""));
            else if (name == "layoutMenu")
                current = QString::fromStdString(std::string(toString(p.look.camera.defaultLayout)));
            else if (name == "lookMenu")
                current = QString::fromStdString(std::string(toString(p.look.camera.look)));
            else
                current = QString::fromStdString(p.captions.languageCode.value_or(""));
            QSignalBlocker block(menu);
            menu->setCurrentIndex(std::max(0, menu->findData(current)));
        };
    } else if (name == "advancedDisclosure") {
        auto* b = new QPushButton("Advanced");
        b->setObjectName("disclosure");
        b->setIconSize(QSize(12, 12));
        b->setCursor(Qt::PointingHandCursor);
        h->setContentsMargins(0, 6, 0, 6);
        h->addWidget(b, 1);
        connect(b, &QPushButton::clicked, this, [this] {
            advancedOpen_ = !advancedOpen_;
            refresh();
        });
        row.update = [this, b] {
            b->setIcon(QIcon(iconPixmap(advancedOpen_ ? Icon::chevronDown : Icon::chevronRight, 12, Theme::textSecondary)));
        };
    } else if (name == "cameraTiles") {
        h->setSpacing(8);
        std::vector<CornerTile*> tiles;
        for (CameraCorner corner :
             {CameraCorner::topLeft, CameraCorner::topRight, CameraCorner::bottomLeft, CameraCorner::bottomRight}) {
            auto* tile = new CornerTile(corner);
            connect(tile, &QPushButton::clicked, this, [doc, corner] {
                doc->edit("Camera Position", std::nullopt, [&](Project& p) { p.look.camera.position = corner; });
            });
            h->addWidget(tile);
            tiles.push_back(tile);
        }
        h->addStretch(1);
        row.update = [doc, tiles] {
            const CameraCorner current = doc->project().look.camera.position;
            const CameraCorner order[4] = {CameraCorner::topLeft, CameraCorner::topRight, CameraCorner::bottomLeft,
                                           CameraCorner::bottomRight};
            for (int i = 0; i < 4; ++i) {
                tiles[i]->selected = order[i] == current;
                tiles[i]->update();
            }
        };
    } else if (name == "voiceProgress") {
        auto* v = new QVBoxLayout;
        v->setSpacing(4);
        auto* label = new QLabel("Processing voice…");
        label->setObjectName("faintText");
        auto* bar = new QProgressBar;
        bar->setRange(0, 1000);
        bar->setTextVisible(false);
        v->addWidget(label);
        v->addWidget(bar);
        h->addLayout(v, 1);
        row.update = [doc, bar] { bar->setValue(int(std::lround(doc->voiceProgress().value_or(0) * 1000))); };
    } else if (name == "transcriptActions") {
        auto* v = new QVBoxLayout;
        v->setSpacing(8);
        h->addLayout(v, 1);
        auto* generate = actionButton("Generate transcript");
        generate->setObjectName("prominent");
        generate->setStyleSheet(QStringLiteral("background: %1; color: #062318; border: none; border-radius: 7px; "
                                               "padding: 6px 10px; font-weight: 600;")
                                    .arg(Theme::accent.name()));
        connect(generate, &QPushButton::clicked, this, [doc] { doc->generateTranscript(); });
        v->addWidget(generate);
        auto* running = new QWidget;
        auto* rh = new QHBoxLayout(running);
        rh->setContentsMargins(0, 0, 0, 0);
        auto* bar = new QProgressBar;
        bar->setRange(0, 1000);
        bar->setTextVisible(false);
        auto* cancel = actionButton("Cancel");
        connect(cancel, &QPushButton::clicked, this, [doc] { doc->cancelTranscription(); });
        rh->addWidget(bar, 1);
        rh->addWidget(cancel);
        v->addWidget(running);
        auto* after = new QWidget;
        auto* ah = new QHBoxLayout(after);
        ah->setContentsMargins(0, 0, 0, 0);
        auto* edit = actionButton("Edit transcript…");
        connect(edit, &QPushButton::clicked, this, [doc] { doc->setFlag(EditorDocument::Flag::showTranscript, true); });
        auto* srt = actionButton("Export SRT…");
        connect(srt, &QPushButton::clicked, this, [doc] { exportTranscript(*doc); });
        ah->addWidget(edit);
        ah->addWidget(srt);
        ah->addStretch(1);
        v->addWidget(after);
        row.update = [doc, generate, running, bar, after] {
            const auto progress = doc->transcribeProgress();
            const bool has = doc->project().transcript.has_value();
            generate->setVisible(!progress);
            generate->setText(has ? "Generate again" : "Generate transcript");
            running->setVisible(progress.has_value());
            bar->setValue(int(std::lround(progress.value_or(0) * 1000)));
            after->setVisible(has);
        };
    } else if (name == "accessibilityButton") {
        h->setContentsMargins(0, 10, 0, 0);
        auto* b = actionButton("Open Accessibility Settings");
        h->addWidget(b);
        h->addStretch(1);
        connect(b, &QPushButton::clicked, this, [doc] {
            const PermissionState state = permissionState(PrivacyPane::accessibility, PermissionProbes::system());
            doc->setNotice(state.granted ? "The accessibility bus is running, so keystrokes are recorded next time."
                                         : state.missing);
        });
    } else if (name == "aiMagic") {
        auto* v = new QVBoxLayout;
        v->setSpacing(6);
        h->addLayout(v, 1);
        auto* b = actionButton("AI magic");
        b->setIcon(QIcon(iconPixmap(Icon::sparkle, 13, Theme::accent)));
        b->setToolTip("Let AI decide where to zoom.");
        auto* line = new QHBoxLayout;
        line->addWidget(b);
        line->addStretch(1);
        v->addLayout(line);
        auto* setUp = aiNotSetUpLabel();
        v->addWidget(setUp);
        connect(b, &QPushButton::clicked, this, [this] {
            if (services_.runAIMagic) services_.runAIMagic();
        });
        row.update = [this, doc, b, setUp] {
            const bool ready = aiServiceIsSetUp();
            b->setEnabled(services_.runAIMagic && ready && !doc->aiStatus());
            setUp->setVisible(!ready);
        };
    } else if (name == "brandKit") {
        auto* v = new QVBoxLayout;
        v->setSpacing(8);
        h->addLayout(v, 1);
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        auto* apply = actionButton("Apply kit");
        apply->setIcon(QIcon(iconPixmap(Icon::palette, 14, Theme::textSecondary)));
        apply->setProperty("menu", true);
        auto* kitMenu = new QMenu(apply);
        apply->setMenu(kitMenu);
        auto* save = actionButton("Save as kit");
        save->setIcon(QIcon(iconPixmap(Icon::exportArrow, 14, Theme::textSecondary)));
        connect(save, &QPushButton::clicked, this, [doc] { doc->saveBrandKit(); });
        buttons->addWidget(apply, 1);
        buttons->addWidget(save, 1);
        v->addLayout(buttons);
        auto* note = new QLabel;
        note->setObjectName("faintText");
        v->addWidget(note);
        BrandKitStore* store = services_.brandKits;
        UserDefaults* defaults = services_.defaults;
        auto shown = std::make_shared<std::optional<std::string>>();
        row.update = [doc, store, defaults, kitMenu, note, shown] {
            const std::vector<BrandKit> kits = store ? store->kits() : std::vector<BrandKit>{};
            const auto mark = defaults ? defaults->text(BrandKitStore::defaultKey) : std::nullopt;
            std::string signature = mark.value_or("");
            for (const BrandKit& kit : kits) signature += "|" + kit.id.toString() + kit.name;
            const auto chosen = store ? store->defaultKit() : std::nullopt;
            note->setVisible(chosen.has_value());
            if (chosen) note->setText(QString::fromStdString("New recordings use \u201C" + chosen->name + "\u201D."));
            if (*shown == signature) return;
            *shown = signature;
            // Menu entries act after their own signal has returned, since acting refills the menu.
            auto later = [kitMenu](QAction* action, std::function<void()> work) {
                QObject::connect(action, &QAction::triggered, kitMenu,
                                 [kitMenu, work] { QTimer::singleShot(0, kitMenu, work); });
            };
            kitMenu->clear();
            if (kits.empty()) kitMenu->addAction("No saved kits yet")->setEnabled(false);
            for (const BrandKit& kit : kits)
                later(kitMenu->addAction(QString::fromStdString(kit.name)),
                      [doc, kit] { applyBrandKitToPackage(*doc, kit.name, kit.brand); });
            if (kits.empty() || !store) return;
            kitMenu->addSeparator();
            QMenu* forNew = kitMenu->addMenu("Use for new recordings");
            // The kit new recordings start with is the checked one.
            const auto checked = [](QAction* action, bool on) {
                action->setCheckable(true);
                action->setChecked(on);
                return action;
            };
            later(checked(forNew->addAction("None"), !mark), [store, defaults] {
                if (defaults) defaults->remove(BrandKitStore::defaultKey);
                store->load();  // tells the store's observers
            });
            for (const BrandKit& kit : kits) {
                const bool isDefault = mark && *mark == kit.id.toString();
                later(checked(forNew->addAction(QString::fromStdString(kit.name)), isDefault),
                      [store, defaults, id = kit.id] {
                          if (defaults) defaults->set(BrandKitStore::defaultKey, Json(id.toString()));
                          store->load();
                      });
            }
            QMenu* remove = kitMenu->addMenu("Delete");
            for (const BrandKit& kit : kits)
                later(remove->addAction(QString::fromStdString(kit.name)), [kitMenu, store, kit] {
                    if (confirmDelete(kitMenu->parentWidget() ? kitMenu->parentWidget()->window() : nullptr, "brand kit",
                                      QString::fromStdString(kit.name))) {
                        store->deleteKit(kit);
                    }
                });
        };
    } else if (name == "aiChapters") {
        auto* v = new QVBoxLayout;
        v->setSpacing(6);
        h->addLayout(v, 1);
        auto* b = new QPushButton;
        b->setObjectName("aiButton");
        b->setCursor(Qt::PointingHandCursor);
        connect(b, &QPushButton::clicked, this, [doc] { doc->writeChaptersWithAI(); });
        v->addWidget(b);
        auto* setUp = aiNotSetUpLabel();
        v->addWidget(setUp);
        auto* tip = new QLabel("Tip: transcribe first (Captions) for better chapter names.");
        tip->setObjectName("faintText");
        tip->setWordWrap(true);
        v->addWidget(tip);
        row.update = [doc, b, tip, setUp] {
            const auto status = doc->chapterStatus();
            const bool ready = aiServiceIsSetUp();
            b->setEnabled(!status && ready);
            b->setIcon(QIcon(iconPixmap(Icon::sparkle, 13, ready ? QColor(6, 35, 24) : Theme::textTertiary)));
            if (b->property("ready").toBool() != ready || !b->property("ready").isValid()) {
                // Without a service the button is drawn as the plain disabled control it is.
                b->setProperty("ready", ready);
                b->style()->unpolish(b);
                b->style()->polish(b);
            }
            b->setText(status ? QString::fromStdString(*status) : QStringLiteral("Write with AI"));
            setUp->setVisible(!ready);
            tip->setVisible(ready && !doc->project().transcript && doc->assets().manifest().tracks.mic.has_value());
        };
    } else if (name == "summaryEditor") {
        auto* v = new QVBoxLayout;
        v->setSpacing(6);
        h->addLayout(v, 1);
        auto* label = new QLabel("Summary");
        label->setObjectName("faintText");
        v->addWidget(label);
        auto* editor = new QPlainTextEdit;
        editor->setFixedHeight(78);
        v->addWidget(editor);
        connect(editor, &QPlainTextEdit::textChanged, this, [doc, editor] {
            const std::string text = editor->toPlainText().toStdString();
            doc->edit("Video Summary", "Video Summary", [&](Project& p) { p.publishing.summary = text; });
        });
        row.update = [doc, editor] {
            const QString text = QString::fromStdString(doc->project().publishing.summary);
            if (editor->toPlainText() == text) return;
            QSignalBlocker block(editor);
            editor->setPlainText(text);
        };
    } else if (name == "chapterList") {
        auto* v = new QVBoxLayout;
        v->setSpacing(2);
        h->addLayout(v, 1);
        auto* empty = new QLabel("No chapters yet.");
        empty->setObjectName("faintText");
        v->addWidget(empty);
        auto* list = new QVBoxLayout;
        list->setSpacing(0);
        v->addLayout(list);
        auto* buttons = new QHBoxLayout;
        auto* add = actionButton("Add at playhead");
        connect(add, &QPushButton::clicked, this, [doc] { doc->addChapterAtPlayhead(); });
        auto* copy = actionButton("Copy for YouTube");
        connect(copy, &QPushButton::clicked, this, [doc] { doc->copyPublishingText(); });
        buttons->addWidget(add);
        buttons->addStretch(1);
        buttons->addWidget(copy);
        v->addSpacing(6);
        v->addLayout(buttons);
        auto shownIds = std::make_shared<std::vector<Uuid>>();
        auto rows = std::make_shared<std::vector<std::pair<QPushButton*, QLineEdit*>>>();
        QWidget* owner = box;
        row.update = [this, doc, empty, list, copy, shownIds, rows, owner] {
            const Project& p = doc->project();
            std::vector<Uuid> ids;
            for (const Chapter& c : p.chapters) ids.push_back(c.id);
            if (ids != *shownIds) {
                // Rows are identified by the chapter: rebuilt only when the list itself changes.
                while (QLayoutItem* item = list->takeAt(0)) {
                    // A row's own remove button may be the one being clicked.
                    if (QWidget* w = item->widget()) {
                        w->hide();
                        for (QObject* child : w->findChildren<QObject*>()) child->blockSignals(true);
                        w->deleteLater();
                    }
                    delete item;
                }
                rows->clear();
                for (const Chapter& chapter : p.chapters) {
                    auto* line = new QWidget(owner);
                    auto* lh = new QHBoxLayout(line);
                    lh->setContentsMargins(0, 2, 0, 2);
                    lh->setSpacing(8);
                    auto* time = new QPushButton;
                    time->setObjectName("chapterTime");
                    time->setToolTip("Go to this chapter");
                    time->setFixedWidth(44);
                    time->setCursor(Qt::PointingHandCursor);
                    auto* title = new QLineEdit;
                    title->setObjectName("chapterTitle");
                    title->setPlaceholderText("Chapter");
                    auto* remove = new QPushButton;
                    remove->setIcon(QIcon(iconPixmap(Icon::close, 12, Theme::textSecondary)));
                    remove->setAccessibleName("Remove chapter");
                    remove->setObjectName("chapterRemove");
                    remove->setToolTip("Remove chapter");
                    remove->setFixedSize(20, 20);
                    remove->setCursor(Qt::PointingHandCursor);
                    lh->addWidget(time);
                    lh->addWidget(title, 1);
                    lh->addWidget(remove);
                    list->addWidget(line);
                    const Uuid id = chapter.id;
                    connect(time, &QPushButton::clicked, this, [doc, id] {
                        for (const Chapter& c : doc->project().chapters) {
                            if (c.id != id) continue;
                            const auto out = TimelineMapper(doc->project().clips).outputAtSource(c.start);
                            if (out)
                                if (auto* engine = dynamic_cast<PreviewEngine*>(&doc->preview())) engine->seek(*out);
                        }
                    });
                    connect(title, &QLineEdit::textEdited, this, [doc, id](const QString& text) {
                        const std::string value = text.toStdString();
                        doc->edit("Chapter Title", "chapter-" + id.toString(), [&](Project& pr) {
                            for (Chapter& c : pr.chapters)
                                if (c.id == id) {
                                    c.title = value;
                                    break;
                                }
                        });
                    });
                    connect(remove, &QPushButton::clicked, this, [doc, id] {
                        doc->edit("Remove Chapter", std::nullopt, [&](Project& pr) {
                            std::erase_if(pr.chapters, [&](const Chapter& c) { return c.id == id; });
                        });
                    });
                    rows->emplace_back(time, title);
                }
                *shownIds = ids;
            }
            for (std::size_t i = 0; i < rows->size(); ++i) {
                (*rows)[i].first->setText(QString::fromStdString(chapterTimeText(p, p.chapters[i])));
                QLineEdit* title = (*rows)[i].second;
                const QString text = QString::fromStdString(p.chapters[i].title);
                if (title->text() != text) {
                    QSignalBlocker block(title);
                    title->setText(text);
                }
            }
            empty->setVisible(p.chapters.empty());
            copy->setEnabled(!(p.chapters.empty() && p.publishing.title.empty()));
        };
    } else if (name == "thumbnailRow") {
        auto* v = new QVBoxLayout;
        v->setSpacing(6);
        h->addLayout(v, 1);
        auto* buttons = new QHBoxLayout;
        auto* use = actionButton("Use current frame");
        connect(use, &QPushButton::clicked, this,
                [doc] { useCurrentFrameAsThumbnail(*doc, doc->preview().currentTime()); });
        auto* save = actionButton("Save image…");
        connect(save, &QPushButton::clicked, this, [doc] { doc->exportThumbnail(); });
        buttons->addWidget(use);
        buttons->addStretch(1);
        buttons->addWidget(save);
        v->addLayout(buttons);
        auto* at = new QPushButton;
        at->setObjectName("plainLink");
        at->setCursor(Qt::PointingHandCursor);
        connect(at, &QPushButton::clicked, this, [doc] {
            const Project& p = doc->project();
            if (!p.publishing.thumbnailTime) return;
            if (auto out = TimelineMapper(p.clips).outputAtSource(*p.publishing.thumbnailTime))
                if (auto* engine = dynamic_cast<PreviewEngine*>(&doc->preview())) engine->seek(*out);
        });
        v->addWidget(at, 0, Qt::AlignLeft);
        row.update = [doc, at] {
            const std::string text = thumbnailText(doc->project());
            at->setVisible(!text.empty());
            at->setText(QString::fromStdString(text));
        };
    }
}

}  // namespace qm
