#include "app/controls/render_ui_mode.hpp"

namespace qm {

std::optional<int> runRenderUIMode(int& argc, char** argv, const LaunchMode& mode) {
    (void)argc;
    (void)argv;
    (void)mode;
    return std::nullopt;
}

}  // namespace qm
