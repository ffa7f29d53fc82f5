#pragma once
// Cancelling long media work. A caller hands a check that answers whether its task has been
// cancelled; the work asks it at each unit (a buffer, a frame, a chunk) and, when it answers
// true, stops and throws CancellationError, returning nothing partial.
#include <functional>
#include <stdexcept>

namespace qm {

using CancellationCheck = std::function<bool()>;

struct CancellationError : std::runtime_error {
    CancellationError() : std::runtime_error("The operation was cancelled.") {}
};

// Throws CancellationError when the check is set and answers true.
inline void throwIfCancelled(const CancellationCheck& isCancelled) {
    if (isCancelled && isCancelled()) throw CancellationError();
}

}  // namespace qm
