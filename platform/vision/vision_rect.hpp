#pragma once
// A rectangle in whole pixels of a picture, origin at the top-left corner, y downwards.
namespace qm {

struct ImageRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const ImageRect&, const ImageRect&) = default;
};

}  // namespace qm
