#pragma once
// The large buffers a motion build fills (an hour of samples is tens of megabytes) are made
// present in one call before they are written. On a virtual machine, faulting them in page by
// page on first touch takes about twice as long; memory already present (a buffer the
// allocator hands out again) is left as it is.
#include <cstddef>
#include <vector>

namespace qm {

// Makes the whole pages inside [data, data + bytes) present and writable; does nothing under
// 256 KiB. Changes no content; where the system cannot, the pages come on first touch.
void prefault(void* data, std::size_t bytes);

// Room for `count` items in `v`, present before it is filled.
template <class T>
void reservePresent(std::vector<T>& v, std::size_t count) {
    v.reserve(count);
    prefault(v.data(), count * sizeof(T));
}

}  // namespace qm
