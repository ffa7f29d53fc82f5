#pragma once
// The commands that move files in and out of an open project: Save As, copying the current
// frame, extracting the recorded tracks and saving the transcript as SubRip text.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qm {

class EditorDocument;

// A project name as one safe file-name component: path separators, control characters and
// NUL become "-", surrounding spaces go, and a name that is empty, "." or ".." or that
// starts with a dot becomes "Untitled"/loses the dot, so a name can never reach outside
// the folder it is joined to.
std::string fileNameComponent(std::string_view name);

// Asks for a place, keeps and saves the project, copies the package there (replacing what
// is there once the copy is complete) and opens the copy. Refuses the open package itself,
// any place inside it and any place that holds it.
// Returns the copy's location when it was made.
std::optional<std::filesystem::path> saveProjectAs(EditorDocument& document);
// Puts the preview's current frame on the clipboard; nothing without a frame.
void copyFrameToClipboard(EditorDocument& document);
// Asks for a folder and copies the screen, camera, microphone and system-audio files there
// as "<project> - <label>.<ext>". Returns the number of files copied (absent: cancelled).
std::optional<int> extractTracks(EditorDocument& document);
// Asks for a file and writes the captions there as SubRip text.
void exportTranscript(EditorDocument& document);
// Shows the file or folder in the file manager, or opens it in its application; when the
// desktop has nothing that takes it, says so and where the item is, so it can still be found.
void showInFilesOrSay(EditorDocument& document, const std::filesystem::path& path);
void openOrSay(EditorDocument& document, const std::filesystem::path& path);
// "No file manager could show “Talk.mp4”. It is in /home/ann/Videos."
std::string noFileManagerText(const std::filesystem::path& path);

// Writes a file the user chose through the output guard (never into the open package, never
// through a link, the earlier file kept on failure); a failure is shown as `failure`
// followed by the reason. Returns whether the file was written.
bool writeChosenFile(EditorDocument& document, const std::filesystem::path& target, std::string_view contents,
                     const std::string& failure);

}  // namespace qm
