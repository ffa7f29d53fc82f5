// The project file reader and the loader's normalization: any text either fails with
// DecodeError or gives a project that normalizes, and a normalized project that can be
// written reads back, normalizes again and writes the same text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/model/project_file.hpp"
#include "fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    qm::ProjectReading reading;
    try {
        reading = qm::readProjectText(text);
    } catch (const qm::DecodeError&) {
        return 0;
    }
    qm::Project project = std::move(reading.project);
    project.normalize();
    (void)project.validationErrors();
    (void)project.outputDuration();
    std::string written;
    try {
        written = qm::writeProjectText(project);
    } catch (const qm::EncodeError&) {
        return 0;  // a number the arithmetic of normalization carried out of range
    }
    qm::ProjectReading again = qm::readProjectText(written);
    QM_FUZZ_CHECK(again.report.fallbacks.empty());
    again.project.normalize();
    QM_FUZZ_CHECK(qm::writeProjectText(again.project) == written);
    return 0;
}
