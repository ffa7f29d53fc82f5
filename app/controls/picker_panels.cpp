#include "app/controls/picker_panels.hpp"

#include <algorithm>

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include "app/shell/app_coordinator.hpp"
#include "platform/capture/screen_source.hpp"

namespace qm {

PickerPanels::~PickerPanels() {
    overlay_.reset();
    bar_.reset();
}

std::set<std::uint32_t> PickerPanels::controlWindows() const {
    std::set<std::uint32_t> ids;
    if (bar_ && bar_->isVisible()) ids.insert(static_cast<std::uint32_t>(bar_->winId()));
    if (overlay_)
        for (const OverlayView* view : overlay_->views()) ids.insert(static_cast<std::uint32_t>(view->winId()));
    return ids;
}

std::vector<std::pair<WindowEntry, Rect2>> PickerPanels::recordableWindows() const {
    std::vector<ShareableWindow> windows;
    try {
        windows = openX11Screen()->loadShareableContent().windows;
    } catch (const std::exception&) {
        return {};
    }
    const std::vector<WindowEntry> entries = windowEntries(windows, QCoreApplication::applicationPid(),
                                                           settings_.showSelfInRecordings(), controlWindows());
    std::vector<std::pair<WindowEntry, Rect2>> list;
    for (const WindowEntry& entry : entries)
        for (const ShareableWindow& w : windows)
            if (w.windowID == entry.id) list.emplace_back(entry, w.frame);
    return list;
}

void PickerPanels::showPickerBar() {
    if (!coordinator_) return;
    if (!bar_) {
        bar_ = std::make_unique<PickerBar>(*coordinator_, settings_, inputs_);
        bar_->windowList = [this] {
            std::vector<WindowEntry> entries;
            for (const auto& [entry, frame] : recordableWindows()) entries.push_back(entry);
            return entries;
        };
        bar_->runningApps = [] {
            std::vector<RunningApp> apps;
            try {
                const std::int64_t own = QCoreApplication::applicationPid();
                for (const ShareableWindow& w : openX11Screen()->loadShareableContent().windows) {
                    if (w.isDesktop || w.pid == own || w.appID.empty()) continue;
                    if (std::none_of(apps.begin(), apps.end(), [&](const RunningApp& a) { return a.id == w.appID; }))
                        apps.push_back({w.appID, w.appName});
                }
            } catch (const std::exception&) {
            }
            return sortedRunningApps(std::move(apps), "quillmere");
        };
        bar_->onRecordWindow = [this](const WindowEntry& entry) {
            if (!coordinator_) return;
            coordinator_->overlaySelected(CaptureTarget::window(entry.id), mainScreen().value_or(ScreenInfo{}));
        };
    }
    if (stills_.empty() && !compositingAvailable())
        for (QScreen* each : QGuiApplication::screens()) stills_[each] = each->grabWindow(0).toImage();
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) screen = QGuiApplication::primaryScreen();
    bar_->present(screen ? screen->availableGeometry() : QRect());
}

void PickerPanels::hidePickerBar() {
    if (bar_) bar_->hide();
    stills_.clear();
}

void PickerPanels::beginSelectionOverlay(RecordingMode mode) {
    closeSelectionOverlay();
    SelectionOverlay::Callbacks callbacks;
    callbacks.onSelect = [this](const CaptureTarget& target, const ScreenInfo& screen) {
        if (coordinator_) coordinator_->overlaySelected(target, screen);
    };
    callbacks.onCancel = [this] {
        if (coordinator_) coordinator_->dismissPicker();
    };
    callbacks.windows = [this] { return recordableWindows(); };
    callbacks.still = [this](QScreen* screen) {
        const auto found = stills_.find(screen);
        return found != stills_.end() ? found->second : screen->grabWindow(0).toImage();
    };
    overlay_ = std::make_unique<SelectionOverlay>(mode, settings_, screens(), std::move(callbacks));
    overlay_->begin();
    // The bar stays above the overlay.
    if (bar_ && bar_->isVisible()) bar_->raise();
}

void PickerPanels::closeSelectionOverlay() {
    if (overlay_) overlay_->dismiss();
    overlay_.reset();
}

bool PickerPanels::confirmOverlayArea() { return overlay_ && overlay_->saveLastArea(); }

}  // namespace qm
