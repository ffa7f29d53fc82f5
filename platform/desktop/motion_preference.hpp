#pragma once
// Whether the user asked the desktop for less motion.

namespace qm {

// True when QUILLMERE_REDUCE_MOTION is "1", or, without that variable, when the desktop's
// interface settings turn animations off. False where the desktop says nothing.
bool systemReducesMotion();

}  // namespace qm
