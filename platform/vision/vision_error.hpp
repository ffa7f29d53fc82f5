#pragma once
// Errors of the vision service. Each what() is a complete sentence for the user.
#include <stdexcept>
#include <string>

namespace qm {

// A model file the service needs is not installed; the sentence names the package.
struct VisionUnavailableError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Recognition ran and failed on one picture.
struct VisionError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace qm
