#pragma once
// Shared by the export tests: a small sample package made once per test program, copied
// per test, with export settings that keep every run short.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "core/package/project_package.hpp"
#include "core/package/recording_assets.hpp"
#include "generated/sample_project.hpp"
#include "support/render_test_support.hpp"

namespace qm::testing {

// A 2-second package: a 320 × 200 screen at 15 frames a second, camera, microphone and
// system sound, exporting at its own size and 10 frames a second.
inline const std::filesystem::path& exportFixturePackage() {
    static TempFolder folder;
    static const std::filesystem::path path = [] {
        const auto p = folder.path() / "fixture.qmproj";
        DemoProjectOptions options;
        options.duration = 2.0;
        options.width = 320;
        options.height = 200;
        options.fps = 15;
        const ProjectPackage package = DemoProjectFactory::create(p, options);
        Project project = package.loadProject();
        project.exportDefaults.resolution = ExportResolution::source;
        project.exportDefaults.fps = 10;
        project.exportDefaults.gifFPS = 10;
        project.exportDefaults.gifLongSide = 200;
        Chapter intro;
        intro.start = 0;
        intro.title = "Getting started";
        Chapter second;
        second.start = 1.2;
        second.title = "Second step";
        project.chapters = {intro, second};
        package.saveProject(project);
        return p;
    }();
    return path;
}

// A copy of the fixture package inside `folder`.
inline std::filesystem::path copyOfFixture(const std::filesystem::path& folder) {
    const auto to = folder / "copy.qmproj";
    std::filesystem::copy(exportFixturePackage(), to, std::filesystem::copy_options::recursive);
    return to;
}

// The files in a folder other than the given names (temporary siblings left behind).
inline int strayFiles(const std::filesystem::path& folder, const std::vector<std::string>& expected) {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const auto name = entry.path().filename().string();
        if (std::find(expected.begin(), expected.end(), name) == expected.end()) ++n;
    }
    return n;
}

// Standard output of a command, or empty when it cannot run.
inline std::string commandOutput(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
        ::pclose(pipe);
    }
    return out;
}

}  // namespace qm::testing
