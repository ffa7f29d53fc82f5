#pragma once
// The export sheet: settings (a publish target or every option by hand) with the plan of
// what the export will produce, then the running export with progress and Cancel, then the
// result with "Show in Files". Two variants: to a file the user names, or to the clipboard
// (the file goes to the program's clipboard folder and onto the clipboard).
#include <QDialog>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/export/export_progress.hpp"
#include "core/model/destination.hpp"
#include "core/model/export_settings.hpp"
#include "core/model/project.hpp"

class QMimeData;
class QPushButton;
class QVBoxLayout;

namespace qm {

class EditorDocument;
class ExportEngine;
class PersonMaskGate;

// What a clipboard export puts on the clipboard: the file as a URI list (and in the form
// file managers paste), and a GIF's bytes as image data too.
QMimeData* exportClipboardData(const std::filesystem::path& file, ExportFormat format);

class ExportSheet : public QDialog {
public:
    ExportSheet(std::shared_ptr<EditorDocument> document, bool toClipboard, QWidget* parent);
    ~ExportSheet() override;

    bool toClipboard() const { return toClipboard_; }
    const ExportSettings& settings() const { return settings_; }
    // Replaces the settings being edited, as a control of the sheet does.
    void setSettings(const ExportSettings& settings);
    const std::optional<ExportProgress>& progress() const { return progress_; }
    const std::optional<std::filesystem::path>& result() const { return result_; }
    const std::optional<std::string>& error() const { return error_; }

    // The export button: stores the settings in the project, finds the target and runs.
    void startExport();
    void cancelExport();
    // A report of the running export; dropped once the export has ended.
    void relayProgress(const ExportProgress& progress);
    void customize();
    void openGuideInstead();
    void revealResult();
    // True while an export's engine is still working, also after Cancel until it has stopped.
    bool engineRunning() const { return *working_ > 0; }
    // Cancels every export any sheet started (its sheet open or closed), for a program that
    // must end now; none asks first. How many are still stopping (each removes what it had
    // written as it ends): 0 once every one has ended.
    static int stopEveryExport();
    // How many exports are working and have not been asked to stop: those a quit would cut
    // short.
    static int exportsUnderWay();
    // While an export works, asks whether to stop it (the default keeps it); true when it
    // was stopped or none was working.
    bool confirmStop();

    // The clipboard folder used by the clipboard variant (the cache folder's by default).
    std::filesystem::path clipboardFolder;
    // Sees each export's engine before it runs, on this thread: checks watch or hold its
    // pictures with it.
    std::function<void(ExportEngine&)> prepareEngine;

    // Escape and the window's close button: while an export works, they ask first.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void rebuild();
    void buildChoices(QWidget* host, QVBoxLayout* column);
    void addPlan(QVBoxLayout* column);
    void buildSettings(QVBoxLayout* column);
    void buildProgress(QVBoxLayout* column);
    void buildResult(QVBoxLayout* column);
    void finishExport(std::uint64_t run);
    void failExport(std::uint64_t run, const std::string& message, bool cancelled);

    std::shared_ptr<EditorDocument> document_;
    bool toClipboard_;
    ExportSettings settings_;
    std::optional<ExportProgress> progress_;
    std::shared_ptr<ExportEngine> engine_;
    std::shared_ptr<PersonMaskGate> personMasks_;  // of the running export; none without the cut-out
    std::optional<std::filesystem::path> result_;
    std::optional<std::string> error_;
    QWidget* content_ = nullptr;
    QVBoxLayout* outer_ = nullptr;
    QPushButton* mainButton_ = nullptr;

    struct Running {
        std::uint64_t run = 0;
        std::filesystem::path target;
        Destination destination = Destination::custom;
        bool targetExisted = false;
        ExportFormat format = ExportFormat::mp4;
        std::optional<Project> prepared;  // the project as the destination prepared it
    } running_;
    std::uint64_t runs_ = 0;
    std::shared_ptr<std::atomic<int>> working_ = std::make_shared<std::atomic<int>>(0);
};

}  // namespace qm
