// The flag-times reader: any text gives a sorted list (empty when it is not an array of
// numbers), which writes and reads back as itself. Track names from a manifest either give a
// path directly inside the recording folder or count as missing.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/package/project_package.hpp"
#include "fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto flags = qm::ProjectPackage::flagsFromText(text);
    for (std::size_t i = 1; i < flags.size(); ++i) QM_FUZZ_CHECK(flags[i - 1] <= flags[i]);
    if (!flags.empty()) QM_FUZZ_CHECK(qm::ProjectPackage::flagsFromText(qm::encodeToText(flags)) == flags);

    const qm::ProjectPackage package(std::filesystem::path("/work/a.qmproj"));
    if (const auto track = package.trackURL(text)) QM_FUZZ_CHECK(track->parent_path() == package.recordingURL());
    return 0;
}
