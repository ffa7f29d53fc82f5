#pragma once
// How a movie's first video track is shown: its stored size turned by the rotation its
// display matrix asks for, so a phone clip stored sideways reads as portrait.
#include <filesystem>

namespace qm {

struct DisplayedVideoSize {
    double width = 0;
    double height = 0;
    double rotation = 0;  // degrees the stored picture is turned for display
};

// The first video track's displayed size (each side positive). Throws MediaError when the
// file cannot be opened or has no video track.
DisplayedVideoSize displayedVideoSize(const std::filesystem::path& path);

}  // namespace qm
