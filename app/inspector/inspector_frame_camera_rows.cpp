#include "app/inspector/inspector_rows.hpp"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QThreadPool>
#include <QVBoxLayout>

#include <functional>

#include "ai/ai_service_client.hpp"
#include "app/controls/permission_requests.hpp"
#include "app/inspector/callout_editor.hpp"
#include "app/inspector/inspector_widgets.hpp"
#include "app/inspector/segment_editor_view.hpp"
#include "app/look/confirm_delete.hpp"
#include "app/look/file_dialogs.hpp"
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

}  // namespace

// The rows built by name on the Frame, Cursor and Camera tabs: the wallpaper and gradient grids,
// the image and logo choosers, the click-sound, layout, look and language menus, the Advanced
// disclosure and the camera's corner tiles.
bool InspectorView::buildFrameCameraRow(Row& row, CustomRow& parts) {
    [[maybe_unused]] auto& [name, doc, box, h, menuRow] = parts;
    if (name == "imageRow" || name == "logoRow") {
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
            const QString file =
                chooseFileToOpen(this, image ? "Choose Image" : "Choose Logo", usualFolder(UsualFolder::pictures),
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
        return true;
    }
    if (name == "wallpaperGrid" || name == "gradientGrid") {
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
                tile->setAccessibleName(QString::fromStdString(item.name));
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
                tile->setAccessibleName(QStringLiteral("Gradient %1").arg(tiles.size() + 1));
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
        return true;
    }
    if (name == "soundMenu" || name == "layoutMenu" || name == "lookMenu" || name == "languageMenu") {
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
        return true;
    }
    if (name == "advancedDisclosure") {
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
        return true;
    }
    if (name == "cameraTiles") {
        h->setSpacing(8);
        std::vector<CornerTile*> tiles;
        for (CameraCorner corner :
             {CameraCorner::topLeft, CameraCorner::topRight, CameraCorner::bottomLeft, CameraCorner::bottomRight}) {
            auto* tile = new CornerTile(corner);
            tile->setAccessibleName(corner == CameraCorner::topLeft    ? "Camera top left"
                                    : corner == CameraCorner::topRight ? "Camera top right"
                                    : corner == CameraCorner::bottomLeft ? "Camera bottom left"
                                                                         : "Camera bottom right");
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
        return true;
    }
    return false;
}

}  // namespace qm
