#pragma once
// Logs the control under each left press of a take into recording/elements.ndjson: its role,
// a short label and its frame in fractions of the captured area. Lookups talk to other
// applications, so they run in click order on the recorder's own queue.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "capture/serial_queue.hpp"
#include "core/package/element_log.hpp"
#include "platform/input/accessibility.hpp"

namespace qm {

// The hit for an element found at a click (the climb to an actionable element, the size
// and overlap rules); none when the click gives no hit.
std::optional<ElementHit> lookupElement(std::unique_ptr<AccessibleElement> element, double t, const Rect2& region);
// The label: title, description, then the placeholder (text inputs) or the static text's
// value; trimmed; over 60 characters cut to 59 and "…".
std::optional<std::string> elementLabel(const AccessibleElement& element, const std::string& role,
                                        const std::optional<std::string>& staticText);

class ElementRecorder {
public:
    // Creates the file empty. Throws FileError when it cannot be opened.
    ElementRecorder(const std::filesystem::path& url, std::shared_ptr<Accessibility> accessibility);
    ~ElementRecorder();
    ElementRecorder(const ElementRecorder&) = delete;
    ElementRecorder& operator=(const ElementRecorder&) = delete;

    // Queues the lookup of a left press at a global point.
    void record(Point2 point, double t, Rect2 region);
    // Queues the lookup of a left press whose record waits for decide(): written when kept,
    // never when not (a press on the program's own controls). Lookups run at once all the same,
    // while the control is still under the pointer.
    std::uint64_t hold(Point2 point, double t, Rect2 region);
    void decide(std::uint64_t id, bool keep);
    // Waits for every queued lookup, then closes the file; later lookups write nothing.
    void close();

private:
    std::shared_ptr<Accessibility> accessibility_;
    int fd_ = -1;
    bool closed_ = false;  // only on queue_
    std::map<std::uint64_t, std::string> held_;  // only on queue_: held lines by number
    std::atomic<std::uint64_t> lastHeld_{0};
    SerialQueue queue_{"elements.lookup"};
};

}  // namespace qm
