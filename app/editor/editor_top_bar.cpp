#include "app/editor/editor_top_bar.hpp"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>

#include "app/look/confirm_delete.hpp"
#include "app/look/icon_button.hpp"
#include "app/look/text_label.hpp"
#include "app/look/theme.hpp"
#include "core/motion/timeline_mapper.hpp"
#include "core/package/asset_paths.hpp"
#include "core/settings/app_settings.hpp"
#include "core/settings/preset_store.hpp"
#include "editor/editor_document.hpp"
#include "editor/editor_services.hpp"
#include "editor/preset_file.hpp"
#include "editor/preview_engine.hpp"
#include "editor/preview_layout.hpp"

namespace qm {

namespace {

QLabel* label(const QString& text, int pixelSize, int weight, const QColor& color, QWidget* parent) {
    return makeTextLabel(text, parent->font(), pixelSize, weight, color, parent);
}

IconButton* iconButton(EditorIcon icon, const QString& tip, QWidget* parent) {
    auto* b = new IconButton(icon, QString(), parent);
    b->setCircle(false);
    b->setPadding(8);
    b->setFixedHeightHint(30);
    b->setIconSize(15);
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setFixedSize(30, 30);
    return b;
}

// Imported presets go to the program's store.
class StorePresetSink : public PresetSink {
public:
    explicit StorePresetSink(PresetStore& store) : store_(store) {}
    void save(const Preset& preset) override { store_.save(preset); }

private:
    PresetStore& store_;
};

}  // namespace

EditorTopBar::EditorTopBar(EditorDocument& document, TopBarActions actions, QWidget* parent)
    : QWidget(parent), document_(document), actions_(std::move(actions)) {
    setFixedHeight(height);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 12, 1);
    row->setSpacing(6);

    auto* logo = new QWidget(this);
    logo->setFixedSize(20, 20);
    logo->installEventFilter(this);
    logo->setObjectName("logo");
    row->addWidget(logo);
    row->addSpacing(4);

    auto* projects = new IconButton(EditorIcon::chevronLeft, "Projects", this);
    projects->setPadding(2);
    projects->setIconSize(10);
    projects->setColors(Theme::textSecondary, Theme::textSecondary);
    projects->setToolTip("Show the project in Files");
    connect(projects, &QAbstractButton::clicked, this, [this] {
        if (actions_.showInFiles) actions_.showInFiles();
    });
    row->addWidget(projects);
    row->addWidget(label("/", 13, 400, Theme::textTertiary, this));
    name_ = label(QString::fromStdString(document_.project().name), 13, 600, Theme::textPrimary, this);
    row->addWidget(name_);
    dot_ = new QWidget(this);
    dot_->setObjectName("savedDot");
    dot_->setFixedSize(6, 6);
    row->addWidget(dot_);
    row->addStretch(1);

    undo_ = iconButton(EditorIcon::undo, "Undo", this);
    connect(undo_, &QAbstractButton::clicked, this, [this] { document_.undo(); });
    row->addWidget(undo_);
    redo_ = iconButton(EditorIcon::redo, "Redo", this);
    connect(redo_, &QAbstractButton::clicked, this, [this] { document_.redo(); });
    row->addWidget(redo_);
    auto* palette = iconButton(EditorIcon::command, "Command menu (Ctrl+K)", this);
    connect(palette, &QAbstractButton::clicked, this, [this] {
        document_.setFlag(EditorDocument::Flag::showCommandMenu, !document_.showCommandMenu());
    });
    row->addWidget(palette);
    auto* trash = iconButton(EditorIcon::trash, "Move project to Trash", this);
    connect(trash, &QAbstractButton::clicked, this, [this] {
        if (actions_.moveToTrash) actions_.moveToTrash();
    });
    row->addWidget(trash);

    row->addSpacing(4);
    auto* divider = new QWidget(this);
    divider->setFixedSize(1, 20);
    divider->setAutoFillBackground(true);
    QPalette dp = divider->palette();
    dp.setColor(QPalette::Window, Theme::hairline);
    divider->setPalette(dp);
    row->addWidget(divider);
    row->addSpacing(4);

    auto* presets = new IconButton(EditorIcon::presets, "Presets", this);
    presets->setPadding(8);
    presets->setFixedHeightHint(30);
    presets->setColors(Theme::textSecondary, Theme::textSecondary);
    presets->setTrailingIcon(EditorIcon::chevronDown);
    presetsMenu_ = new QMenu(this);
    connect(presets, &QAbstractButton::clicked, this, [this, presets] {
        rebuildPresetsMenu();
        presetsMenu_->popup(presets->mapToGlobal(QPoint(0, presets->height() + 4)));
    });
    row->addWidget(presets);

    auto* copy = new QPushButton("Copy", this);
    copy->setObjectName("copyButton");
    copy->setFixedHeight(30);
    copy->setCursor(Qt::PointingHandCursor);
    copy->setToolTip("Export and copy to the clipboard");
    connect(copy, &QPushButton::clicked, this, [this] {
        document_.setFlag(EditorDocument::Flag::exportToClipboardRequested, true);
    });
    row->addWidget(copy);
    auto* exportButton = new IconButton(EditorIcon::exportArrow, "Export", this);
    exportButton->setObjectName("exportButton");
    exportButton->setPadding(14);
    exportButton->setFixedHeightHint(30);
    exportButton->setIconSize(12);
    exportButton->setTitleWeight(600);
    exportButton->setColors(Theme::onAccent, Theme::onAccent);
    exportButton->setBackground(Theme::accent, {}, 8);
    connect(exportButton, &QAbstractButton::clicked, this, [this] {
        document_.setFlag(EditorDocument::Flag::showExport, true);
    });
    row->addWidget(exportButton);
    refresh();
}

void EditorTopBar::refresh() {
    name_->setText(QString::fromStdString(document_.project().name));
    const bool failed = document_.saveFailed();
    const bool unsaved = failed || (document_.isDirty() && !document_.project().isKept);
    QColor color = unsaved ? QColor(255, 204, 0) : Theme::accent;
    color.setAlphaF(0.8f);
    dot_->setStyleSheet(QString("background: %1; border-radius: 3px;").arg(color.name(QColor::HexArgb)));
    dot_->setToolTip(failed    ? "Not saved: the last save failed. Ctrl+S tries again."
                     : unsaved ? "Not saved yet. Ctrl+S keeps this project."
                               : "Saved");
    undo_->setEnabled(document_.undoManager().canUndo());
    redo_->setEnabled(document_.undoManager().canRedo());
    update();
}

void EditorTopBar::rebuildPresetsMenu() {
    presetsMenu_->clear();
    PresetStore& store = *actions_.presets;
    const auto presets = store.presets();
    for (const Preset& preset : presets) {
        presetsMenu_->addAction(QString::fromStdString(preset.name), this,
                                [this, preset] { document_.applyPreset(preset); });
    }
    if (!presets.empty()) presetsMenu_->addSeparator();
    presetsMenu_->addAction("Create new preset…", this, [this] {
        auto dialogs = document_.environment().dialogs;
        if (!dialogs) return;
        const auto text = dialogs->askText(
            "New preset", "Saves the background, frame, cursor, camera and animation settings of this project.",
            "Preset name", {"Create", "Cancel"});
        if (!text) return;
        PresetStore& store = *actions_.presets;
        std::string name = QString::fromStdString(*text).trimmed().toStdString();
        if (name.empty()) name = "Preset " + std::to_string(store.presets().size() + 1);
        Preset preset;
        preset.id = Uuid::random();
        preset.name = name;
        preset.createdAt = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
        // A preset outlives the package: its background picture is named by its full path.
        preset.look = withPackagePaths(document_.project(), document_.package().url).look;
        preset.look.crop = Rect2::unit;
        store.save(preset);
    });
    if (!presets.empty()) {
        QMenu* update = presetsMenu_->addMenu("Update");
        QMenu* forNew = presetsMenu_->addMenu("Use for new recordings");
        QMenu* exportMenu = presetsMenu_->addMenu("Export");
        QMenu* remove = presetsMenu_->addMenu("Delete");
        // The preset new recordings start from is the checked one.
        AppSettings* settings = actions_.settings;
        const std::optional<std::string> current = settings->defaultPresetID();
        const auto mark = [](QAction* action, bool on) {
            action->setCheckable(true);
            action->setChecked(on);
        };
        mark(forNew->addAction("None", this, [settings] { settings->setDefaultPresetID(std::nullopt); }), !current);
        for (const Preset& preset : presets) {
            const QString title = QString::fromStdString(preset.name);
            update->addAction(title, this, [this, preset] {
                Preset updated = preset;
                updated.look = document_.project().look;
                actions_.presets->save(updated);
            });
            mark(forNew->addAction(title, this,
                                   [settings, preset] { settings->setDefaultPresetID(preset.id.toString()); }),
                 current == preset.id.toString());
            exportMenu->addAction(title, this, [this, preset] {
                if (auto dialogs = document_.environment().dialogs) exportPreset(preset, *dialogs);
            });
            remove->addAction(title, this, [this, preset, title] {
                if (confirmDelete(window(), "preset", title)) actions_.presets->deletePreset(preset.id);
            });
        }
    }
    presetsMenu_->addAction("Import…", this, [this] {
        auto dialogs = document_.environment().dialogs;
        if (!dialogs) return;
        StorePresetSink store(*actions_.presets);
        importPreset(store, *dialogs);
    });
}

void EditorTopBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Theme::surface);
    p.fillRect(QRect(0, height - 1, width(), 1), Theme::hairline);
    // The logo: a rounded accent square with a record dot.
    if (auto* logo = findChild<QWidget*>("logo")) {
        const QRectF box = QRectF(logo->geometry());
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(box.topLeft(), box.bottomRight());
        gradient.setColorAt(0, Theme::accentGradientStart);
        gradient.setColorAt(1, Theme::accentGradientEnd);
        p.setPen(Qt::NoPen);
        p.setBrush(gradient);
        p.drawRoundedRect(box, 5, 5);
        p.setBrush(Theme::onAccent);
        p.drawEllipse(box.center(), 4, 4);
    }
}

void EditorTopBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        if (QWindow* handle = window()->windowHandle()) handle->startSystemMove();
}

void EditorTopBar::mouseDoubleClickEvent(QMouseEvent*) {
    QWidget* w = window();
    w->isMaximized() ? w->showNormal() : w->showMaximized();
}

}  // namespace qm
