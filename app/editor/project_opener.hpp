#pragma once
// Opening project packages in editor windows: one window per package, found again by the
// package's canonical path (so "x/./p.qmproj" and "x/p.qmproj" are the same project), the
// list of open editors in the order they were opened, and which of them is active.
//
// The coordinator holds a ProjectOpening; the windows themselves are made by a factory, so
// the rules here are checked with stand-in editors and no display.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qm {

// What the opener needs of one open editor window.
class OpenEditor {
public:
    virtual ~OpenEditor() = default;
    // The package folder the editor shows.
    virtual std::filesystem::path packagePath() const = 0;
    // Shows the window in front and activates it; with `behind`, shows it behind the other
    // windows without taking the focus.
    virtual void present(bool behind) = 0;
    virtual void setNotice(const std::string& text) = 0;
    // The window has the keyboard focus / is the application's current main window.
    virtual bool isActiveWindow() const = 0;
};

class ProjectOpening {
public:
    virtual ~ProjectOpening() = default;
    // Opens the package (or brings its open window to the front) and returns its editor;
    // none when it could not be opened (the user was told why). A `notice` goes to the
    // editor of this package.
    virtual OpenEditor* openProject(const std::filesystem::path& package,
                                    const std::optional<std::string>& notice = std::nullopt) = 0;
    // The editor with the focus, else the most recently opened one; none when none is open.
    virtual OpenEditor* activeEditor() const = 0;
    virtual std::vector<OpenEditor*> editors() const = 0;
    // An editor's window has closed: it leaves the list.
    virtual void editorClosed(OpenEditor* editor) = 0;
};

class ProjectOpener : public ProjectOpening {
public:
    // Makes an editor for a package folder; throws when the project cannot be opened.
    using Factory = std::function<std::unique_ptr<OpenEditor>(const std::filesystem::path& package, ProjectOpener& opener)>;
    // Shows a modal alert: title and text.
    using Alert = std::function<void(const std::string& title, const std::string& text)>;
    // Disposes of a closed editor once the event that closed it is over.
    using Dispose = std::function<void(std::unique_ptr<OpenEditor>)>;

    ProjectOpener(Factory factory, Alert alert, Dispose dispose = {}, bool openBehind = false);
    ~ProjectOpener() override;

    OpenEditor* openProject(const std::filesystem::path& package,
                            const std::optional<std::string>& notice = std::nullopt) override;
    OpenEditor* activeEditor() const override;
    std::vector<OpenEditor*> editors() const override;
    void editorClosed(OpenEditor* editor) override;

    // The one spelling of a package path used to recognise an open package.
    static std::filesystem::path canonicalPackagePath(const std::filesystem::path& package);

    // Heard after every opening of a new editor (for the recent-documents list).
    std::function<void(const std::filesystem::path&)> onOpened;

private:
    Factory factory_;
    Alert alert_;
    Dispose dispose_;
    bool openBehind_;
    std::vector<std::unique_ptr<OpenEditor>> editors_;
};

}  // namespace qm
