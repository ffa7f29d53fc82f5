#pragma once
// "--check-own-capture FOLDER": checks on the real screen that the program's own windows
// appear in recordings exactly when the setting allows it, while its recording controls
// never do. It opens a sample project in an editor window, puts two coloured probe panels
// (recording controls) in front of it, captures the window alone and the display with the
// setting off and on, compares small thumbnails of the captures, checks whether the picker's
// window list offers the editor, prints OWN_WINDOW_TARGET, OWN_PICKER and OWN_DISPLAY lines
// (or one OWN_ERROR line), writes "own-window.png" and "own-display-on.png" into FOLDER and
// ends.
#include <filesystem>
#include <optional>
#include <vector>

#include <QImage>
#include <QRect>

namespace qm {

// The image stretched into 96 × 64 pixels: its red, green and blue bytes, row by row
// (18,432 bytes); empty for an empty image.
std::vector<std::uint8_t> thumbnailBytes(const QImage& image);

// The population standard deviation of the thumbnail's bytes; 0 for an empty thumbnail.
double imageDetail(const QImage& image);

// The mean absolute difference (0 to 255) of the thumbnails of both images cropped to
// `region` (pixels of the first image; the whole first image when none), shrunk on each side
// by a quarter of its size, at most 24 pixels, and cut by each image's bounds; -1 when a
// crop is empty or the thumbnails cannot be compared.
double thumbnailDifference(const QImage& first, const QImage& second, const std::optional<QRect>& region = std::nullopt);

// Runs the check in a QApplication of its own; answers the exit status (0 when every line
// was printed).
int runOwnCaptureCheckMode(int& argc, char** argv, const std::filesystem::path& folder);

}  // namespace qm
