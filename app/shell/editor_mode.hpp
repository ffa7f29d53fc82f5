#pragma once
// What the launch needs to open editor windows: the opener of the run's windows and the sample
// project that "--demo" opens.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qm {

struct EditorStartView;
struct EditorWindowHooks;
class LaunchSwitches;
class OpenEditor;
class ProjectOpener;

// What a window opened with these switches shows first.
EditorStartView startViewOf(const LaunchSwitches& switches);
// What the running program hands each editor window: the main menu, and retakes and their
// undo through the running coordinator (when there is one).
EditorWindowHooks programEditorHooks();

// Makes the opener of the run's editor windows.
std::unique_ptr<ProjectOpener> makeWindowOpener();

// Shows an open editor window as the view switches ask (its tab, a sheet, a time), for a
// later launch that named its project; the window is one makeWindowOpener() made.
void showAsAsked(OpenEditor& editor, const LaunchSwitches& switches);

class ProjectOpening;
// Opens the sample project in the user's cache folder (sampleProjectLocation()), making it
// first, off the UI thread, when there is none; false (after telling the user why) when it
// could not be made or opened.
bool openSampleProject(ProjectOpening& opener);

}  // namespace qm
