#include "app/shell/app_services.hpp"

#include "app/editor/editor_window.hpp"
#include "platform/input/hotkey_manager.hpp"

namespace qm {

AppServices& AppServices::run() {
    static AppServices services(SettingsPaths::fromEnvironment());
    return services;
}

TakeSettings AppServices::takeSettings() { return TakeSettings::over(settings(), &presets(), &brandKits()); }

AIServiceEnvironment AppServices::aiEnvironment(CancellationCheck isCancelled) {
    return AIServiceEnvironment::system(defaults(), std::move(isCancelled));
}

EditorWindowServices AppServices::editorWindowServices() {
    EditorWindowServices services;
    services.settings = &settings();
    services.presets = &presets();
    services.brandKits = &brandKits();
    services.aiEnvironment = [this](CancellationCheck isCancelled) { return aiEnvironment(std::move(isCancelled)); };
    return services;
}

HotkeyManager& AppServices::hotkeys() {
    HotkeyManager::setSharedDefaults(defaults());
    return HotkeyManager::shared();
}

}  // namespace qm
