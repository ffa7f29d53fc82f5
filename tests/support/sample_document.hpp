#pragma once
// What the inspector and sheet tests share: a small sample recording opened as a document
// with a still preview, the folder their pictures are saved to, and finders for the controls
// they drive.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStyleFactory>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "editor/editor_document.hpp"
#include "editor/qt_editor_services.hpp"
#include "editor/still_preview.hpp"
#include "generated/sample_project.hpp"

namespace qm::test {

// A sample recording of `seconds` at 320 × 200 and 10 frames a second, written into `folder`
// and opened with a still preview, in the Fusion style the pictures are taken in.
// `adjust` changes the options first (a recording without a camera, say).
inline std::shared_ptr<EditorDocument> openSampleDocument(const std::filesystem::path& folder, double seconds,
                                                          const std::function<void(DemoProjectOptions&)>& adjust = {}) {
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    DemoProjectOptions options;
    options.duration = seconds;
    options.width = 320;
    options.height = 200;
    options.fps = 10;
    if (adjust) adjust(options);
    const ProjectPackage package = DemoProjectFactory::create(folder / "Sample.qmproj", options);
    auto env = qtEditorEnvironment(std::make_shared<MemoryEditorSettings>());
    env.makePreview = [](std::shared_ptr<const RecordingAssets> assets) { return std::make_unique<StillPreview>(assets); };
    return EditorDocument::open(package, env);
}

// build/test-output/<name>, where the pictures of a test are saved to be looked at.
inline std::filesystem::path testOutputFolder(const std::string& name) {
    const auto out =
        std::filesystem::path(QApplication::applicationDirPath().toStdString()).parent_path() / "test-output" / name;
    std::filesystem::create_directories(out);
    return out;
}

// The visible button showing exactly `text`.
inline QPushButton* buttonNamed(QWidget* root, const QString& text) {
    for (auto* b : root->findChildren<QPushButton*>())
        if (b->text() == text && b->isVisibleTo(root)) return b;
    return nullptr;
}

// The slider in the row whose visible title is `title`.
inline QSlider* sliderTitled(QWidget* root, const QString& title) {
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->text() == title && label->isVisibleTo(root))
            if (auto* s = label->parentWidget()->findChild<QSlider*>()) return s;
    return nullptr;
}

}  // namespace qm::test
