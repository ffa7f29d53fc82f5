#include "app/inspector/inspector_rows.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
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

// The rows built by name on the Brand and Publish tabs: brand kits, the AI chapters, the summary,
// the chapter list and the thumbnail.
bool InspectorView::buildBrandPublishRow(Row& row, CustomRow& parts) {
    [[maybe_unused]] auto& [name, doc, box, h, menuRow] = parts;
    if (name == "brandKit") {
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
        return true;
    }
    if (name == "aiChapters") {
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
        row.update = [this, doc, b, tip, setUp] {
            const auto status = doc->chapterStatus();
            const bool ready = services_.aiReady && services_.aiReady();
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
        return true;
    }
    if (name == "summaryEditor") {
        auto* v = new QVBoxLayout;
        v->setSpacing(6);
        h->addLayout(v, 1);
        auto* label = new QLabel("Summary");
        label->setObjectName("faintText");
        v->addWidget(label);
        auto* editor = new QPlainTextEdit;
        editor->setAccessibleName("Summary");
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
        return true;
    }
    if (name == "chapterList") {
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
                    title->setAccessibleName("Chapter title");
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
        return true;
    }
    if (name == "thumbnailRow") {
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
        return true;
    }
    return false;
}

}  // namespace qm
