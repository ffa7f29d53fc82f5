#pragma once
// Moving a file or folder to the user's Trash (the freedesktop.org Trash specification: the
// home trash under $XDG_DATA_HOME/Trash for what lies on its volume, the volume's own trash
// $topdir/.Trash/$uid or $topdir/.Trash-$uid for the rest, with a .trashinfo record so file
// managers can put it back).
#include <filesystem>

namespace qm {

// False when it could not be moved; the item then stays where it was.
bool moveToTrash(const std::filesystem::path& path);

}  // namespace qm
