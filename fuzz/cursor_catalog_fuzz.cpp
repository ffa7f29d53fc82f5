// The cursor catalog reader: any text either fails or gives a catalog that writes and
// reads back equal; image paths never leave the cursors folder.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/package/cursor_catalog.hpp"
#include "fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    qm::CursorCatalog catalog;
    try {
        catalog = qm::decodeFromText<qm::CursorCatalog>(text);
    } catch (const qm::DecodeError&) {
        return 0;
    }
    const std::filesystem::path folder = "/package/recording/cursors";
    for (const auto& entry : catalog.entries) {
        if (const auto path = qm::CursorCatalog::imagePath(entry, folder)) QM_FUZZ_CHECK(path->parent_path() == folder);
    }
    const std::string written = qm::encodeToText(catalog);
    QM_FUZZ_CHECK(qm::encodeToText(qm::decodeFromText<qm::CursorCatalog>(written)) == written);
    return 0;
}
