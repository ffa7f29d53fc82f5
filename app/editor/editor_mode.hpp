#pragma once
// The interactive editor launches: "--demo" writes the sample project and opens it,
// "--open PATH" opens a project package. Both leave the program running until the last
// window closes.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class QApplication;

namespace qm {

class ProjectOpener;

struct EditorModeRequest {
    enum class Kind { demo, open } kind = Kind::demo;
    std::filesystem::path package;  // for open
};

// The editor mode the arguments ask for ("--demo" is tested before "--open"; "--open" as
// the last argument counts as absent).
std::optional<EditorModeRequest> editorModeFor(const std::vector<std::string>& arguments);

// The dark Fusion look of every window of the program.
void applyDarkStyle(QApplication& app);

// Where "--demo" writes the sample project.
std::filesystem::path sampleProjectPath();

// Makes the opener of the run's editor windows.
std::unique_ptr<ProjectOpener> makeWindowOpener();

// Runs the mode asked for and returns the exit code, or none when no editor mode is asked.
std::optional<int> runEditorMode(int argc, char** argv);

}  // namespace qm
