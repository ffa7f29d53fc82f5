#pragma once
// Large buffers the motion build fills at once (an hour of samples is tens of megabytes) are
// mapped in one call before they are written, not page by page on first touch: on a virtual
// machine each such fault costs several microseconds, thousands of them a build.
#include <cstddef>
#include <vector>

namespace qm {

// Maps the whole pages inside [data, data + bytes) for writing, in large pages where the
// system allows; ranges under 256 KiB are left alone. Changes no content and never fails
// (where the system cannot, the pages are mapped on first touch as usual).
void prefault(void* data, std::size_t bytes);

// Room for `count` items in `v`, mapped at once.
template <class T>
void reserveMapped(std::vector<T>& v, std::size_t count) {
    v.reserve(count);
    prefault(v.data(), count * sizeof(T));
}
// `v` sized to `count` items, its new room mapped at once before it is filled.
template <class T>
void resizeMapped(std::vector<T>& v, std::size_t count) {
    reserveMapped(v, count);
    v.resize(count);
}

}  // namespace qm
