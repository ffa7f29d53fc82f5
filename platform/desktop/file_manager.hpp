#pragma once
// Shows files or folders selected in the desktop's file manager, through the file manager
// interface of the session bus (org.freedesktop.FileManager1, ShowItems).
#include <filesystem>
#include <string>
#include <vector>

namespace qm {

// True when a file manager took the request. False without a session bus (none is started
// on demand), or when no file manager answers within two seconds. Blocks for that long at most.
bool showItemsInFileManager(const std::vector<std::filesystem::path>& items,
                            const std::string& sessionBus = std::string());

}  // namespace qm
