// The recording manifest reader: any text either fails with DecodeError or gives a manifest
// that writes and reads back equal.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/package/recording_manifest.hpp"
#include "fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    qm::RecordingManifest manifest;
    try {
        manifest = qm::decodeFromText<qm::RecordingManifest>(text);
    } catch (const qm::DecodeError&) {
        return 0;
    }
    const std::string written = qm::encodeToText(manifest);
    const auto back = qm::decodeFromText<qm::RecordingManifest>(written);
    QM_FUZZ_CHECK(qm::encodeToText(back) == written);
    return 0;
}
