#pragma once
// A private home for settings tests: config, data and videos folders in a fresh temporary
// folder, removed afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/package/file_io.hpp"
#include "core/settings/settings_paths.hpp"
#include "support/file_size_limit.hpp"

namespace qm::test {

class SettingsFolders : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "qm-settings-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        paths.configHome = root / "config";
        paths.dataHome = root / "data";
        paths.videosFolder = root / "Videos";
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    void writeText(const std::filesystem::path& file, const std::string& text) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    std::string readText(const std::filesystem::path& file) { return readWholeFile(file); }
    // The settings file holding exactly this JSON text.
    void writeSettings(const std::string& json) { writeText(paths.settingsFile(), json); }

    std::filesystem::path root;
    SettingsPaths paths;
};

using testing::FileSizeLimit;

}  // namespace qm::test
