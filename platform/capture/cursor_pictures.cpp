#include "platform/capture/cursor_pictures.hpp"

#include <algorithm>

namespace qm {

CursorImage CursorPictures::remember(CursorImage picture) {
    const auto known = std::find_if(seen_.begin(), seen_.end(), [&](const CursorImage& seen) {
        return seen.width == picture.width && seen.height == picture.height && seen.argb == picture.argb;
    });
    if (known != seen_.end()) {
        picture.serial = known->serial;
        known->hotspotX = picture.hotspotX;
        known->hotspotY = picture.hotspotY;
        return picture;
    }
    picture.serial = ++lastSerial_;
    if (seen_.size() >= remembered) seen_.erase(seen_.begin());
    seen_.push_back(picture);
    return picture;
}

}  // namespace qm
