#include "app/shell/check_modes.hpp"

namespace qm {

std::optional<int> runCheckMode(int& argc, char** argv, const LaunchMode& mode) {
    (void)argc;
    (void)argv;
    (void)mode;
    return std::nullopt;
}

}  // namespace qm
