#pragma once
// A working folder of one bench run: made fresh under the system's temporary folder with a
// name no other run shares (benches may run side by side), removed with everything in it
// when the run ends.
#include <filesystem>
#include <string>
#include <system_error>

#include "core/model/uuid.hpp"

namespace qm {

class BenchFolder {
public:
    explicit BenchFolder(const std::string& stem)
        : path_(std::filesystem::temp_directory_path() / (stem + "-" + Uuid::random().toString())) {
        std::filesystem::create_directories(path_);
    }
    ~BenchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

}  // namespace qm
