#pragma once
// Failures of the sample project's media writers, numbered within the domain "Demo". They
// carry no sentence of their own beyond the domain and the code. Whatever error a writer
// reports itself is thrown as it is instead.
#include <stdexcept>
#include <string>

namespace qm {

struct DemoError : std::runtime_error {
    static constexpr const char* domain = "Demo";
    // 1 video writer did not start, 2 video writer did not complete, 3 no picture pool,
    // 4 no picture buffer, 5 sound writer did not start, 6 no sound format, 7 no sound
    // block, 8 no sound buffer, 9 sound writer did not complete.
    explicit DemoError(int code)
        : std::runtime_error("The operation couldn't be completed. (Demo error " + std::to_string(code) + ".)"),
          code(code) {}
    int code;
};

// The sample project's options lie outside what can be written.
struct DemoOptionsError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace qm
