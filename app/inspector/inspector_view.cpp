#include "app/inspector/inspector_view.hpp"

#include "app/look/accessible_roles.hpp"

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
#include "app/inspector/inspector_rows.hpp"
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

namespace {
// The menus' down chevron as a picture file the style sheet can name, drawn once per run.
QString chevronFile() {
    static const QString path = [] {
        QPixmap pixmap(QSize(10, 6) * 2);
        pixmap.setDevicePixelRatio(2);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Theme::textSecondary, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(1.5, 1.5), QPointF(5, 4.5), QPointF(8.5, 1.5)}));
        p.end();
        return styleSheetPicture("menu-chevron.png", pixmap);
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
    // Tab goes to the buttons, not to the frames that scroll them.
    rail_->setFocusPolicy(Qt::NoFocus);
    auto* railContent = new QWidget;
    railContent->setObjectName("railContent");
    setAccessibleRole(railContent, AccessibleRole::pageTabList);
    railContent->setAccessibleName("Inspector");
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
        button->setAccessibleName(QString::fromStdString(info.title));
        setAccessibleRole(button, AccessibleRole::pageTab);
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
    scroll_->setFocusPolicy(Qt::NoFocus);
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
            // Named by its row on the accessibility bus.
            row.slider->setAccessibleName(QString::fromStdString(spec.title));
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
                setAccessibleRole(b, AccessibleRole::radioButton);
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
            row.swatch->setAccessibleName(QString::fromStdString(spec.title));
            row.swatch->setAccessibleDescription("Choose a colour");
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
            row.hex->setAccessibleName("Hex colour");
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
            // Named by its title, else by what it holds: the undo step's name ("Video Title")
            // or its explanation's first clause ("Words to recognize").
            row.text->setAccessibleName(QString::fromStdString(
                !spec.title.empty()         ? spec.title
                : !spec.placeholder.empty() ? spec.placeholder.substr(0, spec.placeholder.find(','))
                                            : spec.undoName));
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

// ---- Rows the panels build by name ------------------------------------------------------------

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

    CustomRow parts{name, doc, box, h, menuRow};
    if (buildFrameCameraRow(row, parts)) return;
    if (buildAudioCaptionsRow(row, parts)) return;
    buildBrandPublishRow(row, parts);
}

}  // namespace qm
