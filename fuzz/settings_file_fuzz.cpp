// The settings file as the store reads it at launch, and the preset and brand-kit files:
// whatever a file holds, loading never fails, every setting and binding can be read, and what
// the store writes back reads back as itself.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "core/model/log.hpp"
#include "core/settings/app_settings.hpp"
#include "core/settings/brand_kit_store.hpp"
#include "core/settings/preset_store.hpp"
#include "core/settings/user_defaults.hpp"
#include "fuzz_check.hpp"

namespace {

const std::filesystem::path& folder() {
    static const std::filesystem::path path = [] {
        auto p = std::filesystem::temp_directory_path() / ("qm-settings-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(p);
        qm::setLogHook([](qm::LogLevel, std::string_view, std::string_view) {});
        return p;
    }();
    return path;
}

template <class T>
void roundTrips(std::string_view bytes) {
    try {
        const T value = qm::decodeFromText<T>(bytes);
        std::string text;
        try {
            text = qm::encodeToText(value);
        } catch (const qm::EncodeError&) {
            return;  // a non-finite number read from the file is refused on writing
        }
        QM_FUZZ_CHECK(qm::decodeFromText<T>(text) == value);
    } catch (const qm::DecodeError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto file = folder() / "settings.json";
    std::filesystem::remove_all(folder());
    std::filesystem::create_directories(folder());
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

    qm::SettingsPaths paths{folder(), folder(), folder(), folder(), folder()};
    qm::UserDefaults defaults(file);
    qm::AppSettings settings(defaults, paths);
    for (auto action : qm::allCases<qm::HotkeyAction>())
        if (auto combo = settings.hotkeyFor(action)) (void)combo->displayString();
    (void)settings.lookForNewRecording(qm::PresetStore(folder() / "Presets", settings));

    // Writing back a few settings keeps everything else the file held, and reads back.
    settings.setCountdown(settings.countdown());
    settings.setSystemAudio(settings.systemAudio());
    settings.setMode(settings.mode());
    settings.setHotkey(settings.hotkeyFor(qm::HotkeyAction::flag), qm::HotkeyAction::flag);
    qm::UserDefaults reread(file);
    qm::AppSettings again(reread, paths);
    QM_FUZZ_CHECK(again.countdown() == settings.countdown());
    QM_FUZZ_CHECK(again.systemAudio() == settings.systemAudio());
    QM_FUZZ_CHECK(again.mode() == settings.mode());
    QM_FUZZ_CHECK(again.hotkeyFor(qm::HotkeyAction::flag) == settings.hotkeyFor(qm::HotkeyAction::flag));
    QM_FUZZ_CHECK(again.speakerNotes() == settings.speakerNotes());
    QM_FUZZ_CHECK(again.projectsFolderPath() == settings.projectsFolderPath());

    roundTrips<qm::Preset>(bytes);
    roundTrips<qm::BrandKit>(bytes);
    return 0;
}
