#include "capture/element_recorder.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <string_view>

#include "core/package/file_io.hpp"
#include "core/package/element_log.hpp"

namespace qm {

namespace {

constexpr std::array<std::string_view, 21> actionableRoles{
    "AXButton", "AXLink", "AXMenuItem", "AXMenuBarItem", "AXCheckBox", "AXRadioButton", "AXPopUpButton",
    "AXMenuButton", "AXTextField", "AXTextArea", "AXSearchField", "AXComboBox", "AXSlider", "AXTab",
    "AXCell", "AXRow", "AXDisclosureTriangle", "AXIncrementor", "AXColorWell", "AXSegmentedControl", "AXDockItem"};
constexpr std::array<std::string_view, 13> containerRoles{
    "AXWindow", "AXApplication", "AXWebArea", "AXScrollArea", "AXSplitGroup", "AXLayoutArea", "AXBrowser",
    "AXList", "AXTable", "AXOutline", "AXSheet", "AXDrawer", "AXDocument"};
constexpr std::array<std::string_view, 5> textInputRoles{"AXTextField", "AXTextArea", "AXSearchField", "AXComboBox",
                                                         "AXSecureTextField"};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& set, const std::string& role) {
    for (auto r : set)
        if (r == role) return true;
    return false;
}

std::string trimmed(const std::string& text) {
    const char* space = " \t\n\r\v\f";
    const auto first = text.find_first_not_of(space);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// Cuts to `keep` user-visible characters, counting UTF-8 code points (combining marks are rare
// in control labels).
std::string cutLabel(const std::string& text) {
    std::size_t count = 0, cut59 = text.size();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (count == 59) cut59 = i;
        ++count;
    }
    if (count <= 60) return text;
    return text.substr(0, cut59) + "…";
}

}  // namespace

std::optional<std::string> elementLabel(const AccessibleElement& element, const std::string& role,
                                        const std::optional<std::string>& staticText) {
    std::array<std::optional<std::string>, 3> candidates{
        element.stringAttribute("AXTitle"), element.stringAttribute("AXDescription"),
        contains(textInputRoles, role) ? element.stringAttribute("AXPlaceholderValue") : staticText};
    for (const auto& candidate : candidates) {
        if (!candidate) continue;
        std::string text = trimmed(*candidate);
        if (!text.empty()) return cutLabel(text);
    }
    return std::nullopt;
}

std::optional<ElementHit> lookupElement(std::unique_ptr<AccessibleElement> element, double t, const Rect2& region) {
    if (!element) return std::nullopt;
    std::string role = element->role();
    // Only a static text's own value is ever read; text fields never give their contents.
    std::optional<std::string> staticText;
    if (role == "AXStaticText") staticText = element->stringAttribute("AXValue");
    for (int depth = 0; !contains(actionableRoles, role) && depth <= 2; ++depth) {
        auto parent = element->parent();
        if (!parent) break;
        std::string parentRole = parent->role();
        if (contains(containerRoles, parentRole)) break;
        element = std::move(parent);
        role = std::move(parentRole);
    }
    if (contains(containerRoles, role)) return std::nullopt;
    const auto frame = element->frame();
    if (!frame) return std::nullopt;
    if (!(frame->width > 2 && frame->height > 2 && region.width > 0 && region.height > 0)) return std::nullopt;
    Rect2 rect{(frame->x - region.x) / region.width, (frame->y - region.y) / region.height, frame->width / region.width,
               frame->height / region.height};
    if (!(rect.x < 1) || !(rect.y < 1) || !(rect.width < 0.9) || !(rect.height < 0.9)) return std::nullopt;
    if (rect.width * rect.height >= 0.25) return std::nullopt;
    if (!(rect.x + rect.width > 0 && rect.y + rect.height > 0)) return std::nullopt;
    ElementHit hit;
    hit.t = t;
    hit.rect = rect;
    hit.role = role;
    hit.label = elementLabel(*element, role, staticText);
    return hit;
}

ElementRecorder::ElementRecorder(const std::filesystem::path& url, std::shared_ptr<Accessibility> accessibility)
    : accessibility_(std::move(accessibility)) {
    fd_ = ::open(url.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) throw FileError("Cannot create the element log \"" + url.string() + "\": " + systemErrorText(errno));
}

ElementRecorder::~ElementRecorder() { close(); }

void ElementRecorder::record(Point2 point, double t, Rect2 region) {
    queue_.post([this, point, t, region] {
        if (closed_ || !accessibility_) return;
        auto hit = lookupElement(accessibility_->elementAtPoint(point), t, region);
        if (!hit) return;
        auto line = ElementLogCodec::encodeLine(*hit);
        if (!line) return;
        [[maybe_unused]] auto written = ::write(fd_, line->data(), line->size());
    });
}

std::uint64_t ElementRecorder::hold(Point2 point, double t, Rect2 region) {
    const std::uint64_t id = ++lastHeld_;
    queue_.post([this, id, point, t, region] {
        if (closed_ || !accessibility_) return;
        auto hit = lookupElement(accessibility_->elementAtPoint(point), t, region);
        if (!hit) return;
        if (auto line = ElementLogCodec::encodeLine(*hit)) held_[id] = std::move(*line);
    });
    return id;
}

void ElementRecorder::decide(std::uint64_t id, bool keep) {
    queue_.post([this, id, keep] {
        const auto line = held_.find(id);
        if (line == held_.end()) return;
        if (keep && !closed_) [[maybe_unused]] auto written = ::write(fd_, line->second.data(), line->second.size());
        held_.erase(line);
    });
}

void ElementRecorder::close() {
    queue_.sync([this] {
        if (closed_) return;
        // A lookup never decided on is kept, as a plain record() would have been.
        for (const auto& [id, line] : held_) [[maybe_unused]] auto written = ::write(fd_, line.data(), line.size());
        held_.clear();
        closed_ = true;
        ::fsync(fd_);
        ::close(fd_);
        fd_ = -1;
    });
}

}  // namespace qm
