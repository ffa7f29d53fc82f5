#pragma once
// The pointer pictures a screen-cast stream sends, one serial per distinct picture. A desktop
// may send a new pointer's picture first with the previous pointer's hot spot and then again
// with its own (mutter does): the picture is the same pointer, and the hot spot the stream gave
// it last holds, so a take's catalog stores each picture once, with the hot spot the pointer
// really has.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/input/x11_input.hpp"

namespace qm {

class CursorPictures {
public:
    static constexpr std::size_t remembered = 64;

    // `picture` with the serial of its picture (a new one for a picture not seen before) and the
    // hot spot it came with, which is now that picture's.
    CursorImage remember(CursorImage picture);

private:
    std::vector<CursorImage> seen_;  // the oldest first
    std::uint32_t lastSerial_ = 0;
};

}  // namespace qm
