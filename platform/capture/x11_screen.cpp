#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>
#include <xcb/composite.h>
#include <xcb/damage.h>
#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/capture/capture_error.hpp"
#include "core/model/log.hpp"
#include "platform/capture/screen_source.hpp"

namespace qm {

namespace {

template <typename T>
struct FreeDeleter {
    void operator()(T* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter<T>>;

struct IntRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
    IntRect intersect(const IntRect& o) const {
        const int x0 = std::max(x, o.x), y0 = std::max(y, o.y);
        const int x1 = std::min(x + w, o.x + o.w), y1 = std::min(y + h, o.y + o.h);
        return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    }
};

// One connection to the X server, owned by one thread.
class Connection {
public:
    Connection() {
        int screenNumber = 0;
        conn_ = xcb_connect(nullptr, &screenNumber);
        if (!conn_ || xcb_connection_has_error(conn_)) {
            if (conn_) xcb_disconnect(conn_);
            conn_ = nullptr;
            throw CaptureError::permissionDenied();
        }
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn_));
        for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
        if (!it.rem) {
            xcb_disconnect(conn_);
            conn_ = nullptr;
            throw CaptureError::permissionDenied();
        }
        screen_ = it.data;
    }
    ~Connection() {
        if (conn_) xcb_disconnect(conn_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    xcb_connection_t* get() const { return conn_; }
    xcb_screen_t* screen() const { return screen_; }
    xcb_window_t root() const { return screen_->root; }

    xcb_atom_t atom(const char* name) {
        if (auto it = atoms_.find(name); it != atoms_.end()) return it->second;
        Reply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(conn_, xcb_intern_atom(conn_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
        const xcb_atom_t a = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        atoms_[name] = a;
        return a;
    }

    // The property's bytes (at most 64 KiB), empty when absent.
    std::string propertyBytes(xcb_window_t w, xcb_atom_t property, xcb_atom_t type) {
        Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(conn_, xcb_get_property(conn_, 0, w, property, type, 0, 16384), nullptr));
        if (!reply || reply->type == XCB_ATOM_NONE) return {};
        const int length = xcb_get_property_value_length(reply.get());
        return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())), static_cast<std::size_t>(length));
    }
    std::vector<std::uint32_t> propertyCardinals(xcb_window_t w, xcb_atom_t property, xcb_atom_t type) {
        const std::string bytes = propertyBytes(w, property, type);
        std::vector<std::uint32_t> values(bytes.size() / 4);
        if (!values.empty()) std::memcpy(values.data(), bytes.data(), values.size() * 4);
        return values;
    }

    bool hasExtension(const char* name) {
        Reply<xcb_query_extension_reply_t> reply(xcb_query_extension_reply(
            conn_, xcb_query_extension(conn_, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
        return reply && reply->present;
    }

private:
    xcb_connection_t* conn_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
    std::map<std::string, xcb_atom_t> atoms_;
};

std::string programName(std::int64_t pid) {
    if (pid <= 0) return {};
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
    if (!ec) return exe.filename().string();
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

struct TopWindow {
    xcb_window_t id = 0;
    IntRect rect;
};

// Children of the root that are mapped and viewable, bottom of the stack first.
std::vector<TopWindow> viewableTopLevels(Connection& c) {
    std::vector<TopWindow> result;
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c.get(), xcb_query_tree(c.get(), c.root()), nullptr));
    if (!tree) return result;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    std::vector<xcb_get_window_attributes_cookie_t> attrs(static_cast<std::size_t>(count));
    std::vector<xcb_get_geometry_cookie_t> geoms(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        attrs[i] = xcb_get_window_attributes(c.get(), children[i]);
        geoms[i] = xcb_get_geometry(c.get(), children[i]);
    }
    for (int i = 0; i < count; ++i) {
        Reply<xcb_get_window_attributes_reply_t> a(xcb_get_window_attributes_reply(c.get(), attrs[i], nullptr));
        Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c.get(), geoms[i], nullptr));
        if (!a || !g || a->map_state != XCB_MAP_STATE_VIEWABLE || a->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT) continue;
        result.push_back({children[i], {g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width}});
    }
    return result;
}

// The child of the root that holds `w` (w itself for a top-level window).
xcb_window_t topLevelOf(Connection& c, xcb_window_t w) {
    for (int depth = 0; depth < 32; ++depth) {
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c.get(), xcb_query_tree(c.get(), w), nullptr));
        if (!tree) return w;
        if (tree->parent == c.root() || tree->parent == XCB_WINDOW_NONE) return w;
        w = tree->parent;
    }
    return w;
}

// Shared memory for one picture; falls back to plain GetImage where MIT-SHM is missing.
class ShmImage {
public:
    ShmImage(Connection& c) : c_(c) { usable_ = c.hasExtension("MIT-SHM"); }
    ~ShmImage() { release(); }

    // Reads w × h pixels at (x, y) of `drawable` into `out` at (ox, oy). False on failure.
    bool read(xcb_drawable_t drawable, int x, int y, int w, int h, PixelBuffer& out, int ox, int oy) {
        if (w <= 0 || h <= 0) return true;
        const std::size_t bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
        if (usable_ && ensure(bytes)) {
            xcb_generic_error_t* error = nullptr;
            Reply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(
                c_.get(),
                xcb_shm_get_image(c_.get(), drawable, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                                  static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h), ~0u,
                                  XCB_IMAGE_FORMAT_Z_PIXMAP, segment_, 0),
                &error));
            if (reply && !error) {
                copyRows(static_cast<const std::uint8_t*>(address_), static_cast<std::size_t>(w) * 4, w, h, out, ox, oy);
                return true;
            }
            std::free(error);
            return false;
        }
        // Without shared memory: plain GetImage, in bands that fit one request.
        const int band = std::max(1, static_cast<int>((xcb_get_maximum_request_length(c_.get()) * 4 - 64) / (w * 4)));
        for (int y0 = 0; y0 < h; y0 += band) {
            const int rows = std::min(band, h - y0);
            xcb_generic_error_t* error = nullptr;
            Reply<xcb_get_image_reply_t> reply(xcb_get_image_reply(
                c_.get(),
                xcb_get_image(c_.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, static_cast<std::int16_t>(x),
                              static_cast<std::int16_t>(y + y0), static_cast<std::uint16_t>(w),
                              static_cast<std::uint16_t>(rows), ~0u),
                &error));
            if (!reply || error) {
                std::free(error);
                return false;
            }
            copyRows(xcb_get_image_data(reply.get()), static_cast<std::size_t>(w) * 4, w, rows, out, ox, oy + y0);
        }
        return true;
    }

private:
    static void copyRows(const std::uint8_t* src, std::size_t stride, int w, int h, PixelBuffer& out, int ox, int oy) {
        for (int row = 0; row < h; ++row) {
            const int ty = oy + row;
            if (ty < 0 || ty >= out.height) continue;
            const int x0 = std::max(0, ox), x1 = std::min(out.width, ox + w);
            if (x1 <= x0) continue;
            std::uint8_t* dst = out.row(ty) + static_cast<std::size_t>(x0) * 4;
            const std::uint8_t* s = src + stride * static_cast<std::size_t>(row) + static_cast<std::size_t>(x0 - ox) * 4;
            std::memcpy(dst, s, static_cast<std::size_t>(x1 - x0) * 4);
            // 24-bit visuals leave the fourth byte undefined: pictures are opaque.
            for (int x = 0; x < x1 - x0; ++x) dst[x * 4 + 3] = 255;
        }
    }

    bool ensure(std::size_t bytes) {
        if (bytes <= size_) return true;
        release();
        const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (id < 0) {
            usable_ = false;
            return false;
        }
        void* address = shmat(id, nullptr, 0);
        if (address == reinterpret_cast<void*>(-1)) {
            shmctl(id, IPC_RMID, nullptr);
            usable_ = false;
            return false;
        }
        segment_ = xcb_generate_id(c_.get());
        xcb_generic_error_t* error = xcb_request_check(c_.get(), xcb_shm_attach_checked(c_.get(), segment_, static_cast<std::uint32_t>(id), 0));
        shmctl(id, IPC_RMID, nullptr);  // freed once both sides detach
        if (error) {
            std::free(error);
            shmdt(address);
            usable_ = false;
            return false;
        }
        address_ = address;
        size_ = bytes;
        return true;
    }
    void release() {
        if (!address_) return;
        xcb_shm_detach(c_.get(), segment_);
        xcb_flush(c_.get());
        shmdt(address_);
        address_ = nullptr;
        size_ = 0;
    }

    Connection& c_;
    bool usable_ = false;
    xcb_shm_seg_t segment_ = 0;
    void* address_ = nullptr;
    std::size_t size_ = 0;
};

class X11FrameSource : public FrameSource {
public:
    X11FrameSource(const ResolvedTarget& target, const ShareableContent& content) : image_(c_) {
        filter_ = target.filter;
        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(c_.get(), &xcb_damage_id);
        hasDamage_ = damage && damage->present;
        if (hasDamage_) {
            Reply<xcb_damage_query_version_reply_t> v(
                xcb_damage_query_version_reply(c_.get(), xcb_damage_query_version(c_.get(), 1, 1), nullptr));
            hasDamage_ = v != nullptr;
            damageEvent_ = damage->first_event + XCB_DAMAGE_NOTIFY;
        }
        const xcb_query_extension_reply_t* composite = xcb_get_extension_data(c_.get(), &xcb_composite_id);
        hasComposite_ = composite && composite->present;
        if (hasComposite_) {
            Reply<xcb_composite_query_version_reply_t> v(
                xcb_composite_query_version_reply(c_.get(), xcb_composite_query_version(c_.get(), 0, 4), nullptr));
            hasComposite_ = v != nullptr;
        }

        if (filter_.kind == ContentFilter::Kind::window) {
            window_ = filter_.windowID;
            if (!hasComposite_) throw CaptureError::noContent("Recording a single window needs the X server's Composite extension.");
            xcb_generic_error_t* error = xcb_request_check(
                c_.get(), xcb_composite_redirect_window_checked(c_.get(), window_, XCB_COMPOSITE_REDIRECT_AUTOMATIC));
            if (error) {
                // Already redirected by a compositing manager: its pixmap can be named all the same.
                std::free(error);
            }
            watch(window_);
        } else {
            const ShareableDisplay* display = nullptr;
            for (const auto& d : content.displays)
                if (d.displayID == filter_.displayID) display = &d;
            if (!display) throw CaptureError::targetNotFound("That display");
            area_ = {static_cast<int>(display->frame.x), static_cast<int>(display->frame.y),
                     static_cast<int>(display->frame.width), static_cast<int>(display->frame.height)};
            if (target.sourceRect) {
                const IntRect r{area_.x + static_cast<int>(target.sourceRect->x), area_.y + static_cast<int>(target.sourceRect->y),
                                static_cast<int>(target.sourceRect->width), static_cast<int>(target.sourceRect->height)};
                area_ = r.intersect(area_);
            }
            area_ = area_.intersect({0, 0, c_.screen()->width_in_pixels, c_.screen()->height_in_pixels});
            if (area_.empty()) throw CaptureError::targetNotFound("That display");
            if (!filter_.excluded.empty()) keepWindowPictures();
            watch(c_.root());
        }
        xcb_flush(c_.get());
    }

    ~X11FrameSource() override {
        if (damage_) xcb_damage_destroy(c_.get(), damage_);
        if (pixmap_) xcb_free_pixmap(c_.get(), pixmap_);
        xcb_flush(c_.get());
    }

    void setFilter(const ContentFilter& filter) override {
        std::lock_guard guard(filterLock_);
        if (filter.kind == ContentFilter::Kind::display && filter_.kind == ContentFilter::Kind::display) {
            filter_.excluded = filter.excluded;
            filterChanged_ = true;
        }
    }

    std::shared_ptr<PixelBuffer> grabIfChanged() override {
        if (xcb_connection_has_error(c_.get())) throw CaptureError::targetNotFound("That display");
        bool changed = first_;
        while (xcb_generic_event_t* event = xcb_poll_for_event(c_.get())) {
            if ((event->response_type & 0x7f) == damageEvent_) changed = true;
            std::free(event);
        }
        {
            std::lock_guard guard(filterLock_);
            changed = changed || filterChanged_;
            filterChanged_ = false;
        }
        if (!hasDamage_) changed = true;
        if (!changed) {
            // A closed window sends no damage: ask the server that it still exists, so the
            // take hears of the loss even on a still screen.
            if (filter_.kind == ContentFilter::Kind::window) {
                xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
                    c_.get(), xcb_get_window_attributes(c_.get(), window_), nullptr);
                if (!attributes) throw CaptureError::targetNotFound("That window");
                std::free(attributes);
            }
            return nullptr;
        }
        if (hasDamage_) xcb_damage_subtract(c_.get(), damage_, XCB_NONE, XCB_NONE);
        first_ = false;
        return filter_.kind == ContentFilter::Kind::window ? grabWindow() : grabArea();
    }

private:
    // A picture to grab into: one of the pool that nobody holds any more, else a new one.
    // Every grab overwrites the whole picture, so reused ones need no clearing.
    std::shared_ptr<PixelBuffer> acquire(int w, int h) {
        for (auto& p : pool_)
            if (p.use_count() == 1 && p->width == w && p->height == h) return p;
        auto fresh = std::make_shared<PixelBuffer>(w, h);
        if (pool_.size() < 12) {
            pool_.push_back(fresh);
        } else {
            for (auto& p : pool_)
                if (p.use_count() == 1) {
                    p = fresh;
                    break;
                }
        }
        return fresh;
    }

    // Windows keep pictures of their own, so that what lies under a left-out window can be
    // painted in its place. Asked for only once windows are left out: without a compositing
    // window manager it makes the server draw every window off screen first.
    void keepWindowPictures() {
        if (!hasComposite_ || redirected_) return;
        xcb_composite_redirect_subwindows(c_.get(), c_.root(), XCB_COMPOSITE_REDIRECT_AUTOMATIC);
        redirected_ = true;
    }

    void watch(xcb_drawable_t drawable) {
        if (!hasDamage_) return;
        damage_ = xcb_generate_id(c_.get());
        xcb_damage_create(c_.get(), damage_, drawable, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
    }

    std::shared_ptr<PixelBuffer> grabWindow() {
        Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c_.get(), xcb_get_geometry(c_.get(), window_), nullptr));
        Reply<xcb_get_window_attributes_reply_t> a(
            xcb_get_window_attributes_reply(c_.get(), xcb_get_window_attributes(c_.get(), window_), nullptr));
        if (!g || !a) throw CaptureError::targetNotFound("That window");
        if (a->map_state != XCB_MAP_STATE_VIEWABLE) {
            // A minimised or hidden window keeps its last picture.
            return nullptr;
        }
        const int w = g->width, h = g->height;
        if (!pixmap_ || w != pixmapW_ || h != pixmapH_) {
            if (pixmap_) xcb_free_pixmap(c_.get(), pixmap_);
            pixmap_ = xcb_generate_id(c_.get());
            xcb_generic_error_t* error =
                xcb_request_check(c_.get(), xcb_composite_name_window_pixmap_checked(c_.get(), window_, pixmap_));
            if (error) {
                std::free(error);
                pixmap_ = 0;
                throw CaptureError::targetNotFound("That window");
            }
            pixmapW_ = w;
            pixmapH_ = h;
        }
        auto picture = acquire(w, h);
        if (!image_.read(pixmap_, 0, 0, w, h, *picture, 0, 0)) {
            // The window went away or changed size between the two requests; try again next time.
            xcb_free_pixmap(c_.get(), pixmap_);
            pixmap_ = 0;
            first_ = true;
            return nullptr;
        }
        return picture;
    }

    std::shared_ptr<PixelBuffer> grabArea() {
        auto picture = acquire(area_.w, area_.h);
        if (!image_.read(c_.root(), area_.x, area_.y, area_.w, area_.h, *picture, 0, 0))
            throw CaptureError::targetNotFound("That display");
        std::set<std::uint32_t> excluded;
        {
            std::lock_guard guard(filterLock_);
            excluded = filter_.excluded;
        }
        if (!excluded.empty()) {
            if (hasComposite_) keepWindowPictures();
            paintOverLeftOutWindows(*picture, excluded);
        }
        return picture;
    }

    // Where a left-out window covers the area, paints what lies beneath it instead: the
    // background, then every other window in stacking order, each from its own picture. A
    // left-out window held inside another program's window (the tray icon in a panel) covers
    // only its own rectangle, with the colour around it.
    void paintOverLeftOutWindows(PixelBuffer& picture, const std::set<std::uint32_t>& excluded) {
        std::set<xcb_window_t> leftOut;
        std::vector<xcb_window_t> embedded;
        const auto now = std::chrono::steady_clock::now();
        for (std::uint32_t w : excluded) {
            if (isEmbedded(w)) {
                embedded.push_back(w);
                continue;
            }
            const xcb_window_t top = topLevelOf(c_, w);
            leftOut.insert(top);
            if (top != w) {
                lastHolders_[w] = {top, now};
            } else if (const auto held = lastHolders_.find(w); held != lastHolders_.end()) {
                // A manager lets a hidden window go before it unmaps the frame that held it, and
                // a frame without a background of its own still shows the window meanwhile.
                leftOut.insert(held->second.frame);
            }
        }
        std::erase_if(lastHolders_, [&](const auto& entry) { return now - entry.second.seen > holderMemory; });
        if (hasComposite_) paintOverLeftOutTopLevels(picture, leftOut);
        for (xcb_window_t w : embedded) coverEmbeddedWindow(picture, w);
    }

    void paintOverLeftOutTopLevels(PixelBuffer& picture, const std::set<xcb_window_t>& leftOut) {
        const std::vector<TopWindow> windows = viewableTopLevels(c_);
        for (const TopWindow& hidden : windows) {
            if (!leftOut.contains(hidden.id)) continue;
            const IntRect region = hidden.rect.intersect(area_);
            if (region.empty()) continue;
            fillBackground(picture, region);
            for (const TopWindow& other : windows) {
                if (leftOut.contains(other.id)) continue;
                const IntRect part = other.rect.intersect(region);
                if (part.empty()) continue;
                const xcb_pixmap_t pixmap = xcb_generate_id(c_.get());
                xcb_generic_error_t* error =
                    xcb_request_check(c_.get(), xcb_composite_name_window_pixmap_checked(c_.get(), other.id, pixmap));
                if (error) {
                    std::free(error);
                    continue;
                }
                image_.read(pixmap, part.x - other.rect.x, part.y - other.rect.y, part.w, part.h, picture,
                            part.x - area_.x, part.y - area_.y);
                xcb_free_pixmap(c_.get(), pixmap);
            }
        }
    }

    // A window held inside another program's window: not a child of the root, and not one the
    // window manager looks after (those carry WM_STATE, whatever frames they sit in).
    bool isEmbedded(xcb_window_t w) {
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c_.get(), xcb_query_tree(c_.get(), w), nullptr));
        if (!tree || tree->parent == c_.root() || tree->parent == XCB_WINDOW_NONE) return false;
        return c_.propertyBytes(w, c_.atom("WM_STATE"), XCB_GET_PROPERTY_TYPE_ANY).empty();
    }

    // Fills an embedded window's rectangle with the colour of the middle brightness among the
    // pixels in a band of four around it: the panel that holds it.
    void coverEmbeddedWindow(PixelBuffer& picture, xcb_window_t w) {
        Reply<xcb_get_window_attributes_reply_t> a(
            xcb_get_window_attributes_reply(c_.get(), xcb_get_window_attributes(c_.get(), w), nullptr));
        if (!a || a->map_state != XCB_MAP_STATE_VIEWABLE) return;
        Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c_.get(), xcb_get_geometry(c_.get(), w), nullptr));
        Reply<xcb_translate_coordinates_reply_t> at(
            xcb_translate_coordinates_reply(c_.get(), xcb_translate_coordinates(c_.get(), w, c_.root(), 0, 0), nullptr));
        if (!g || !at) return;
        const IntRect icon{at->dst_x, at->dst_y, g->width, g->height};
        const IntRect region = icon.intersect(area_);
        if (region.empty()) return;
        // The band stays on the panel (the holder's top-level window); a panel no larger than
        // the icon leaves the icon's own outermost pixels, where an icon shows its background.
        IntRect band = IntRect{icon.x - 4, icon.y - 4, icon.w + 8, icon.h + 8}.intersect(area_);
        const xcb_window_t holder = topLevelOf(c_, w);
        Reply<xcb_get_geometry_reply_t> hg(xcb_get_geometry_reply(c_.get(), xcb_get_geometry(c_.get(), holder), nullptr));
        if (hg) band = band.intersect(IntRect{hg->x, hg->y, hg->width, hg->height});
        IntRect inner = icon;
        if (band.intersect(icon).w == band.w && band.intersect(icon).h == band.h)
            inner = IntRect{icon.x + 1, icon.y + 1, icon.w - 2, icon.h - 2};
        std::vector<std::uint32_t> around;  // brightness in the top byte, then the pixel's BGR
        for (int y = band.y; y < band.y + band.h; ++y) {
            const std::uint8_t* row = picture.row(y - area_.y);
            for (int x = band.x; x < band.x + band.w; ++x) {
                if (x >= inner.x && x < inner.x + inner.w && y >= inner.y && y < inner.y + inner.h) continue;
                const std::uint8_t* p = row + static_cast<std::size_t>(x - area_.x) * 4;
                const std::uint32_t luma = (p[0] + 5u * p[1] + 2u * p[2]) / 8u;
                around.push_back(luma << 24 | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2]);
            }
        }
        if (around.empty()) return;
        const auto middle = around.begin() + static_cast<std::ptrdiff_t>(around.size() / 2);
        std::nth_element(around.begin(), middle, around.end());
        const std::uint8_t b = static_cast<std::uint8_t>(*middle >> 16), gr = static_cast<std::uint8_t>(*middle >> 8),
                           r = static_cast<std::uint8_t>(*middle);
        for (int y = region.y; y < region.y + region.h; ++y) {
            std::uint8_t* row = picture.row(y - area_.y);
            for (int x = region.x; x < region.x + region.w; ++x) {
                std::uint8_t* p = row + static_cast<std::size_t>(x - area_.x) * 4;
                p[0] = b;
                p[1] = gr;
                p[2] = r;
                p[3] = 255;
            }
        }
    }

    void fillBackground(PixelBuffer& picture, const IntRect& region) {
        // The desktop's wallpaper when one is published, else black.
        const xcb_atom_t rootPixmap = c_.atom("_XROOTPMAP_ID");
        const auto ids = c_.propertyCardinals(c_.root(), rootPixmap, XCB_ATOM_PIXMAP);
        if (!ids.empty() && ids[0] != 0 &&
            image_.read(ids[0], region.x, region.y, region.w, region.h, picture, region.x - area_.x, region.y - area_.y))
            return;
        for (int y = region.y; y < region.y + region.h; ++y) {
            std::uint8_t* row = picture.row(y - area_.y);
            for (int x = region.x; x < region.x + region.w; ++x) {
                std::uint8_t* p = row + static_cast<std::size_t>(x - area_.x) * 4;
                p[0] = p[1] = p[2] = 0;
                p[3] = 255;
            }
        }
    }

    Connection c_;
    ShmImage image_;
    // The frame that last held each left-out window, and when it was last seen holding it: for
    // a moment after the manager took the window out, that frame is left out too.
    struct Holder {
        xcb_window_t frame = 0;
        std::chrono::steady_clock::time_point seen;
    };
    static constexpr std::chrono::seconds holderMemory{2};
    std::map<xcb_window_t, Holder> lastHolders_;  // only touched on the grabbing thread
    std::mutex filterLock_;
    ContentFilter filter_;
    bool filterChanged_ = false;
    bool hasDamage_ = false;
    bool hasComposite_ = false;
    bool redirected_ = false;  // only touched on the grabbing thread (and the constructor)
    std::uint8_t damageEvent_ = 0;
    xcb_damage_damage_t damage_ = 0;
    bool first_ = true;
    IntRect area_;
    xcb_window_t window_ = 0;
    xcb_pixmap_t pixmap_ = 0;
    int pixmapW_ = 0, pixmapH_ = 0;
    std::vector<std::shared_ptr<PixelBuffer>> pool_;
};

class X11Screen : public ScreenSource {
public:
    ShareableContent loadShareableContent() override {
        std::lock_guard guard(lock_);
        ShareableContent content;
        content.displays = displays();
        content.windows = windows();
        return content;
    }

    // Asked several times a second while recording: every request is sent before any answer
    // is awaited, and only the map state and owner are read.
    std::set<std::uint32_t> ownOnScreenWindowNumbers(std::int64_t pid) override {
        std::lock_guard guard(lock_);
        std::set<std::uint32_t> ids;
        const std::vector<xcb_window_t> candidates = windowIDs();
        const xcb_atom_t netPid = c_.atom("_NET_WM_PID");
        std::vector<xcb_get_window_attributes_cookie_t> attributes;
        std::vector<xcb_get_property_cookie_t> owners;
        for (xcb_window_t id : candidates) {
            attributes.push_back(xcb_get_window_attributes(c_.get(), id));
            owners.push_back(xcb_get_property(c_.get(), 0, id, netPid, XCB_ATOM_CARDINAL, 0, 1));
        }
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            Reply<xcb_get_window_attributes_reply_t> a(xcb_get_window_attributes_reply(c_.get(), attributes[i], nullptr));
            Reply<xcb_get_property_reply_t> owner(xcb_get_property_reply(c_.get(), owners[i], nullptr));
            if (!a || a->map_state != XCB_MAP_STATE_VIEWABLE || !owner || xcb_get_property_value_length(owner.get()) < 4)
                continue;
            std::uint32_t value = 0;
            std::memcpy(&value, xcb_get_property_value(owner.get()), 4);
            if (static_cast<std::int64_t>(value) == pid) ids.insert(candidates[i]);
        }
        return ids;
    }

    std::unique_ptr<FrameSource> openFrames(const ResolvedTarget& target) override {
        const ShareableContent content = loadShareableContent();
        // XWayland gives a client the pixels of its own windows only: everything else is black.
        if (isXWayland(content)) throw CaptureError::noContent(xwaylandCaptureSentence);
        return std::make_unique<X11FrameSource>(target, content);
    }

private:
    bool isXWayland(const ShareableContent& content) {
        std::lock_guard guard(lock_);
        if (c_.hasExtension("XWAYLAND")) return true;
        return std::any_of(content.displays.begin(), content.displays.end(),
                           [](const ShareableDisplay& d) { return d.name.rfind("XWAYLAND", 0) == 0; });
    }

    std::vector<ShareableDisplay> displays() {
        std::vector<ShareableDisplay> result;
        const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c_.get(), &xcb_randr_id);
        if (randr && randr->present) {
            Reply<xcb_randr_get_screen_resources_current_reply_t> resources(xcb_randr_get_screen_resources_current_reply(
                c_.get(), xcb_randr_get_screen_resources_current(c_.get(), c_.root()), nullptr));
            if (resources) {
                const xcb_randr_output_t* outputs = xcb_randr_get_screen_resources_current_outputs(resources.get());
                const int count = xcb_randr_get_screen_resources_current_outputs_length(resources.get());
                for (int i = 0; i < count; ++i) {
                    Reply<xcb_randr_get_output_info_reply_t> output(xcb_randr_get_output_info_reply(
                        c_.get(), xcb_randr_get_output_info(c_.get(), outputs[i], resources->config_timestamp), nullptr));
                    if (!output || output->crtc == XCB_NONE || output->connection == XCB_RANDR_CONNECTION_DISCONNECTED) continue;
                    Reply<xcb_randr_get_crtc_info_reply_t> crtc(xcb_randr_get_crtc_info_reply(
                        c_.get(), xcb_randr_get_crtc_info(c_.get(), output->crtc, resources->config_timestamp), nullptr));
                    if (!crtc || crtc->width == 0 || crtc->height == 0) continue;
                    const std::string name(reinterpret_cast<const char*>(xcb_randr_get_output_info_name(output.get())),
                                           static_cast<std::size_t>(xcb_randr_get_output_info_name_length(output.get())));
                    result.push_back({displayIDForOutputName(name), name, Rect2(crtc->x, crtc->y, crtc->width, crtc->height), 1});
                }
            }
        }
        // Main display first: the one at the origin.
        std::stable_sort(result.begin(), result.end(), [](const ShareableDisplay& a, const ShareableDisplay& b) {
            return (a.frame.x == 0 && a.frame.y == 0) > (b.frame.x == 0 && b.frame.y == 0);
        });
        if (result.empty()) {
            const xcb_screen_t* s = c_.screen();
            result.push_back({displayIDForOutputName("screen"), "screen", Rect2(0, 0, s->width_in_pixels, s->height_in_pixels), 1});
        }
        return result;
    }

    // The windows to list, bottom first: the window manager's clients, else the root's mapped
    // children.
    std::vector<xcb_window_t> windowIDs() {
        std::vector<xcb_window_t> ids;
        const auto stacking = c_.propertyCardinals(c_.root(), c_.atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
        if (!stacking.empty()) {
            ids.assign(stacking.begin(), stacking.end());
        } else {
            for (const TopWindow& w : viewableTopLevels(c_)) ids.push_back(w.id);
        }
        return ids;
    }

    std::vector<ShareableWindow> windows() {
        const std::vector<xcb_window_t> ids = windowIDs();
        const xcb_atom_t utf8 = c_.atom("UTF8_STRING"), netName = c_.atom("_NET_WM_NAME"), netPid = c_.atom("_NET_WM_PID");
        const xcb_atom_t type = c_.atom("_NET_WM_WINDOW_TYPE"), desktop = c_.atom("_NET_WM_WINDOW_TYPE_DESKTOP");
        std::vector<ShareableWindow> result;
        for (xcb_window_t id : ids) {
            Reply<xcb_get_window_attributes_reply_t> a(
                xcb_get_window_attributes_reply(c_.get(), xcb_get_window_attributes(c_.get(), id), nullptr));
            Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c_.get(), xcb_get_geometry(c_.get(), id), nullptr));
            if (!a || !g || a->map_state != XCB_MAP_STATE_VIEWABLE) continue;
            Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
                c_.get(), xcb_translate_coordinates(c_.get(), id, c_.root(), 0, 0), nullptr));
            ShareableWindow w;
            w.windowID = id;
            w.frame = Rect2(origin ? origin->dst_x : g->x, origin ? origin->dst_y : g->y, g->width, g->height);
            w.title = c_.propertyBytes(id, netName, utf8);
            if (w.title.empty()) w.title = c_.propertyBytes(id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
            const auto pid = c_.propertyCardinals(id, netPid, XCB_ATOM_CARDINAL);
            w.pid = pid.empty() ? 0 : pid[0];
            const std::string wmClass = c_.propertyBytes(id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
            // WM_CLASS is "instance\0Class\0": the class names the application.
            if (const auto zero = wmClass.find('\0'); zero != std::string::npos) {
                w.appName = wmClass.substr(zero + 1);
                if (!w.appName.empty() && w.appName.back() == '\0') w.appName.pop_back();
            }
            w.appID = programName(w.pid);
            if (w.appName.empty()) w.appName = w.appID;
            for (std::uint32_t t : c_.propertyCardinals(id, type, XCB_ATOM_ATOM)) w.isDesktop = w.isDesktop || t == desktop;
            result.push_back(std::move(w));
        }
        return result;
    }

    std::mutex lock_;
    Connection c_;
};

}  // namespace

std::unique_ptr<ScreenSource> openX11Screen() { return std::make_unique<X11Screen>(); }

}  // namespace qm
