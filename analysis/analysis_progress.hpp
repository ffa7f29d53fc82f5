#pragma once
// The progress callback of long analyses: a fraction from 0 to 1, called from any thread.
#include <functional>

namespace qm {

using AnalysisProgress = std::function<void(double)>;

}  // namespace qm
