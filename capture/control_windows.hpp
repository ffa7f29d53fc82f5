#pragma once
// The program's recording-control windows (its floating panels), which every capture leaves
// out whatever the setting for showing the program's other windows says. The interface
// publishes them from its own thread whenever one shows or hides; captures read them from
// any thread.
#include <cstdint>
#include <functional>
#include <set>

namespace qm {

void publishRecordingControlWindows(std::set<std::uint32_t> windows);
// The program's tray icon, which counts among the recording controls (0: none).
void publishStatusItemWindow(std::uint32_t window);
// The panels and the tray icon.
std::set<std::uint32_t> recordingControlWindows();

// Hears of every change on the publishing thread, as it is published: a panel is published as
// it is about to be shown, so a take that leaves it out at once never has it in a frame. One
// listener at a time; the returned function stops it.
std::function<void()> watchRecordingControlWindows(std::function<void(const std::set<std::uint32_t>&)> listener);

}  // namespace qm
