#include "generated/sample_project_options.hpp"

#include <cmath>

#include "generated/demo_error.hpp"

namespace qm {

void validateDemoOptions(const DemoProjectOptions& options) {
    if (!std::isfinite(options.duration) || options.duration < 0 || options.duration > 3600)
        throw DemoOptionsError("The sample project's length must lie between 0 and 3600 seconds.");
    const auto evenSize = [](int size) { return size >= 2 && size <= 8192 && size % 2 == 0; };
    if (!evenSize(options.width) || !evenSize(options.height))
        throw DemoOptionsError("The sample screen video's width and height must be even numbers from 2 to 8192.");
    if (options.fps < 1 || options.fps > 240)
        throw DemoOptionsError("The sample screen video's frame rate must lie between 1 and 240.");
}

}  // namespace qm
