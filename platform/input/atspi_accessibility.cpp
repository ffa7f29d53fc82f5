#include "platform/input/accessibility.hpp"

namespace qm {

// The accessibility bus is not reached from here yet: no element lookups, and the key log
// treats the focus as unknown (shortcuts only).
std::shared_ptr<Accessibility> openAtspiAccessibility() { return nullptr; }

}  // namespace qm
