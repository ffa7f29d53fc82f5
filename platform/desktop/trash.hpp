#pragma once
// Moving a file or folder to the user's Trash (the freedesktop.org Trash specification: the
// home trash under $XDG_DATA_HOME/Trash for what lies on its volume, the volume's own trash
// $topdir/.Trash/$uid or $topdir/.Trash-$uid for the rest, with a .trashinfo record so file
// managers can put it back). Every part of the program trashes through this one function.
// Qt's QFile::moveToTrash (Qt 6.4) is not used: it writes the original path unescaped (a
// name holding "%41" would be put back under another name) and puts the item into "files"
// and "info" of the current folder when $XDG_DATA_HOME does not exist yet.
#include <filesystem>

namespace qm {

// False when it could not be moved; the item then stays where it was.
bool moveToTrash(const std::filesystem::path& path);

}  // namespace qm
