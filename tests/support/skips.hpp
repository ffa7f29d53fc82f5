#pragma once
// Skipping a test for want of something the machine lacks. A skip always says why. A run may
// declare what it provides in QM_PROVIDED_SERVICES (scripts/test.sh and CI declare "display
// gpu sound bus speech"): there, the lack of one of them is a fault of the run, and the test
// fails with the reason instead of skipping.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

namespace qm::testing {

// Whether this run declared that it provides `service` ("display", "gpu", "sound", "bus",
// "speech" for the speech model and synthesisers).
inline bool runProvides(std::string_view service) {
    const char* declared = std::getenv("QM_PROVIDED_SERVICES");
    if (declared == nullptr) return false;
    std::istringstream words{std::string(declared)};
    for (std::string word; words >> word;) {
        if (word == service) return true;
    }
    return false;
}

}  // namespace qm::testing

// Skips the calling test for want of `service`, giving `reason` (anything a stream takes);
// fails it instead where the run provides that service.
#define QM_SKIP_WITHOUT(service, reason)                                                              \
    do {                                                                                              \
        if (::qm::testing::runProvides(service)) {                                                    \
            FAIL() << "this run provides the " << (service) << ", yet the test found none: " << reason; \
        }                                                                                             \
        GTEST_SKIP() << reason;                                                                       \
    } while (false)
