#pragma once
// The step-by-step guide sheet: previews the steps of the recording (one per click or
// shortcut in the kept footage), lets the user pick Markdown, a web page or PDF, asks where to
// save, writes the guide with a progress bar and then offers to show or open the result.
#include <QPointer>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/sheets/sheet_frame.hpp"
#include "core/story/guide_steps.hpp"
#include "export/guide_exporter.hpp"

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace qm {

class EditorDocument;
class SegmentedControl;

// "0 steps", "1 step", "12 steps".
std::string guideStepCountTitle(std::size_t steps);
// The line under the first eight rows: "and 4 more" for twelve steps; empty up to eight.
std::string guideMoreLine(std::size_t steps);
// The name the save dialog proposes: the publishing title (else the project name) followed
// by " guide", plus the format's extension for a web page or PDF.
std::string guideProposedName(const Project& project, GuideExporter::Format format);
// The steps of the document's project, clicks, keys and clicked elements.
std::vector<GuideStep> guideSteps(const EditorDocument& document);

class GuideSheet : public SheetFrame {
public:
    GuideSheet(std::shared_ptr<EditorDocument> document, QWidget* parent);

    GuideExporter::Format format() const { return format_; }
    void setFormat(GuideExporter::Format format);
    const std::optional<double>& progress() const { return progress_; }
    const std::optional<std::filesystem::path>& result() const { return result_; }
    const std::optional<std::string>& error() const { return error_; }

    // The Export… button: asks where to save and starts the export.
    void chooseDestination();
    // Starts writing the guide to `url` (the export runs on a worker; see progress()).
    void exportTo(const std::filesystem::path& url);
    // A progress report from the exporter; dropped once the export has ended.
    void reportProgress(double fraction);
    void revealResult();
    void openResult();
    // Redraws the step list, tip and note from the document.
    void refresh();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void finish(std::optional<std::filesystem::path> url, std::optional<std::string> error);
    void showState();

    std::shared_ptr<EditorDocument> document_;
    GuideExporter::Format format_ = GuideExporter::Format::pdf;
    std::optional<double> progress_;
    std::optional<std::filesystem::path> result_;
    std::optional<std::string> error_;
    std::vector<GuideStep> shownSteps_;

    QWidget* form_ = nullptr;
    QWidget* stepsBox_ = nullptr;
    QLabel* stepsTitle_ = nullptr;
    QVBoxLayout* stepRows_ = nullptr;
    QLabel* tip_ = nullptr;
    QLabel* note_ = nullptr;
    QLabel* errorLine_ = nullptr;
    QPushButton* exportButton_ = nullptr;
    SegmentedControl* formats_ = nullptr;
    QWidget* exporting_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QWidget* saved_ = nullptr;
    QLabel* path_ = nullptr;
    QPushButton* done_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qm
