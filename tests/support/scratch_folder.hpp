#pragma once
// A fresh empty folder under the system's temporary folder, removed with the object. Shared
// by every test program's fixtures.
#include <filesystem>
#include <string>
#include <system_error>

#include "core/model/uuid.hpp"

namespace qm::testing {

class ScratchFolder {
public:
    ScratchFolder() : path_(std::filesystem::temp_directory_path() / ("qm-test-" + Uuid::random().toString())) {
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

using TempFolder = ScratchFolder;

}  // namespace qm::testing
