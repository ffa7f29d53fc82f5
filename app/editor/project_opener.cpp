#include "app/editor/project_opener.hpp"

#include <algorithm>
#include <exception>

#include "core/package/file_io.hpp"

namespace qm {

ProjectOpener::ProjectOpener(Factory factory, Alert alert, Dispose dispose, bool openBehind)
    : factory_(std::move(factory)), alert_(std::move(alert)), dispose_(std::move(dispose)), openBehind_(openBehind) {}

ProjectOpener::~ProjectOpener() = default;

std::filesystem::path ProjectOpener::canonicalPackagePath(const std::filesystem::path& package) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(package, error);
    if (error) absolute = package;
    auto canonical = std::filesystem::weakly_canonical(absolute, error);
    if (error) canonical = absolute.lexically_normal();
    return withoutTrailingSeparator(canonical);
}

OpenEditor* ProjectOpener::openProject(const std::filesystem::path& package, const std::optional<std::string>& notice) {
    const auto wanted = canonicalPackagePath(package);
    OpenEditor* editor = nullptr;
    for (const auto& open : editors_) {
        if (canonicalPackagePath(open->packagePath()) == wanted) {
            editor = open.get();
            editor->present(false);
            break;
        }
    }
    if (editor == nullptr) {
        std::unique_ptr<OpenEditor> made;
        try {
            made = factory_(wanted, *this);
        } catch (const std::exception& failure) {
            if (alert_) alert_("This project couldn't be opened", failure.what());
            return nullptr;
        }
        if (!made) return nullptr;
        editor = made.get();
        editors_.push_back(std::move(made));
        editor->present(openBehind_);
        if (onOpened) onOpened(wanted);
    }
    // The notice belongs to the editor of this package, whichever was opened last.
    if (notice) editor->setNotice(*notice);
    return editor;
}

OpenEditor* ProjectOpener::activeEditor() const {
    for (const auto& editor : editors_)
        if (editor->isActiveWindow()) return editor.get();
    return editors_.empty() ? nullptr : editors_.back().get();
}

std::vector<OpenEditor*> ProjectOpener::editors() const {
    std::vector<OpenEditor*> list;
    for (const auto& editor : editors_) list.push_back(editor.get());
    return list;
}

void ProjectOpener::editorClosed(OpenEditor* editor) {
    auto it = std::find_if(editors_.begin(), editors_.end(), [&](const auto& e) { return e.get() == editor; });
    if (it == editors_.end()) return;
    std::unique_ptr<OpenEditor> closed = std::move(*it);
    editors_.erase(it);
    if (dispose_) dispose_(std::move(closed));
    // Without a disposer the editor goes at once.
}

}  // namespace qm
