#include "app/shell/own_windows.hpp"

#include "app/controls/floating_panel.hpp"

namespace qm {

std::set<std::uint32_t> ownControlWindowNumbers() { return FloatingPanel::shownPanelWindows(); }

}  // namespace qm
