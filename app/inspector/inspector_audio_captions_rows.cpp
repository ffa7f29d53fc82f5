#include "app/inspector/inspector_rows.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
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

// The rows built by name on the Audio, Captions, Keys and Motion tabs: background music, the
// voice clean-up's progress, the transcript's actions, the accessibility request and AI magic.
bool InspectorView::buildAudioCaptionsRow(Row& row, CustomRow& parts) {
    [[maybe_unused]] auto& [name, doc, box, h, menuRow] = parts;
    if (name == "musicMenu") {
        menuRow(row.menu);
        QComboBox* menu = row.menu;
        connect(menu, &QComboBox::activated, this, [this, doc, menu](int index) {
            const std::string tag = menu->itemData(index).toString().toStdString();
            if (tag == "choose") {
                const QString file = chooseFileToOpen(this, "Add background audio", usualFolder(UsualFolder::music),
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
        return true;
    }
    if (name == "voiceProgress") {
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
        return true;
    }
    if (name == "transcriptActions") {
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
        auto* noSpeech = new QLabel(noSpeechFound);
        noSpeech->setObjectName("faintText");
        noSpeech->setWordWrap(true);
        v->addWidget(noSpeech);
        row.update = [doc, generate, running, bar, after, noSpeech] {
            const auto progress = doc->transcribeProgress();
            const auto& transcript = doc->project().transcript;
            const bool has = transcript.has_value();
            const bool heard = has && !transcript->words.empty();
            generate->setVisible(!progress);
            generate->setText(has ? "Generate again" : "Generate transcript");
            running->setVisible(progress.has_value());
            bar->setValue(int(std::lround(progress.value_or(0) * 1000)));
            after->setVisible(heard);
            noSpeech->setVisible(has && !heard && !progress);
        };
        return true;
    }
    if (name == "accessibilityButton") {
        h->setContentsMargins(0, 10, 0, 0);
        auto* b = actionButton("Open Accessibility Settings");
        h->addWidget(b);
        h->addStretch(1);
        connect(b, &QPushButton::clicked, this, [doc] {
            const PermissionState state = permissionState(PrivacyPane::accessibility, PermissionProbes::system());
            doc->setNotice(state.granted ? "The accessibility bus is running, so keystrokes are recorded next time."
                                         : state.missing);
        });
        return true;
    }
    if (name == "aiMagic") {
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
            const bool ready = services_.aiReady && services_.aiReady();
            b->setEnabled(services_.runAIMagic && ready && !doc->aiStatus());
            setUp->setVisible(!ready);
        };
        return true;
    }
    return false;
}

}  // namespace qm
