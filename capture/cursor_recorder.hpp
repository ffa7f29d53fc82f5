#pragma once
// Logs the pointer's path, the clicks and the scrolls of a display, window or area take into
// recording/cursor.bin, each record stamped with the cursor image showing at the time.
// Positions are fractions of the captured area's current rectangle (not clamped: a pointer
// outside the area gives values below 0 or above 1).
//
// Threads: "cursor.poll" reads the pointer 120 times a second and writes a move when the
// pointer or the cursor image changed, or once a second while it rests; "cursor.images"
// samples the cursor image 15 times a second and flushes the log every second; button
// presses, releases and wheel steps arrive on the raw-input thread.
//
// A click that comes before the pointer's place is known (a screen-cast stream is slow to
// bring its first cursor place on a busy machine) waits for it: it is logged at its own time,
// where the pointer is first seen, and the pointer's path starts there at the first click.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "capture/cursor_image_cache.hpp"
#include "capture/element_recorder.hpp"
#include "capture/own_input.hpp"
#include "core/capture/recording_clock.hpp"
#include "core/package/cursor_log.hpp"
#include "platform/input/x11_input.hpp"

namespace qm {

// Where the recorder reads its input; any part may be missing (that part is not logged).
struct CursorInputs {
    std::unique_ptr<PointerReader> pointer;
    std::unique_ptr<CursorImageReader> images;
    std::function<std::unique_ptr<RawInputMonitor>(RawInputHandler)> openButtons;
    // The X11 display's readers.
    static CursorInputs x11();
};

class CursorRecorder {
public:
    using Region = std::function<Rect2()>;

    // Creates the cursor log (FileError when it cannot be made) and, when `elements` is given,
    // the element log (without it when that file cannot be opened).
    CursorRecorder(const ProjectPackage& package, std::shared_ptr<RecordingClock> clock,
                   std::shared_ptr<Accessibility> elements, Region region, CursorInputs inputs);
    ~CursorRecorder();
    CursorRecorder(const CursorRecorder&) = delete;
    CursorRecorder& operator=(const CursorRecorder&) = delete;

    void start();
    // Stops every thread, closes the log, writes the last images and the catalog, and closes
    // the element log once its queued lookups are written. A take whose pointer was never
    // known while it ran (a stream that is slow to bring its first cursor place) waits up to
    // `firstPlaceWait` for it, logs the clicks that waited for it there, and logs it at the
    // last time the take reached: every take's log has the pointer's place.
    void stop();
    static constexpr std::chrono::milliseconds firstPlaceWait{2000};

    bool recordsElements() const { return elements_ != nullptr; }
    // Leaves out the clicks and scrolls the program's own windows received; set before start().
    void setOwnInput(std::shared_ptr<OwnInput> own) { own_ = std::move(own); }

    // One raw button event (also what tests feed in).
    void handleButton(const RawInput& input);
    // One sampling tick at host time `host` with the pointer at `position`.
    void sampleAt(std::int64_t host, std::optional<Point2> position);
    // One cursor-image sample.
    void sampleCursorImage();

    // Fractions of a region, computed in double and stored as float; a zero-sized region
    // divides by 1.
    static std::pair<float, float> fractions(Point2 location, const Rect2& region);
    // A wheel step in tenths, clamped to 16 bits and truncated towards zero.
    static std::int16_t scrollDelta(double delta);
    // The stored button of an X button: 0 left, 1 right, 2 any other.
    static std::uint8_t storedButton(std::uint32_t xButton);

private:
    void pollLoop();
    void imageLoop();
    struct HeldClick {
        CursorEvent event;             // its place filled in once known
        std::optional<Point2> place;   // where the pointer was; none when not known yet
        Rect2 region;                  // the captured area when it came
        bool wantsElement = false;     // a left press, whose clicked element is looked up
        std::optional<std::uint64_t> element;  // the element lookup waiting with it
    };
    // Writes the held clicks that can be decided (all of them when `all`); under heldLock_.
    void settleHeld(bool all);
    // Writes a kept click, or keeps it waiting when the pointer's place is not known yet.
    void writeClick(HeldClick click);
    // The pointer is at `place`: the clicks that waited for it are written there. Under pathLock_.
    void placeWaitingClicks(Point2 place);
    // Writes a click at `place`, the pointer's path first when the log has none yet. Under pathLock_.
    void writePlacedClick(HeldClick& click, Point2 place);
    // Writes a move to `position` at `t` unless nothing changed and the last one is recent.
    // Under pathLock_.
    void logMove(double t, Point2 position);
    // Writes one move record. Under pathLock_.
    void appendMove(double t, float x, float y, std::uint16_t cursorID);
    std::uint16_t currentID() const;

    ProjectPackage package_;
    Region region_;
    std::shared_ptr<RecordingClock> clock_;
    std::unique_ptr<CursorLogWriter> writer_;
    CursorImageCache cache_;
    CursorInputs inputs_;
    std::unique_ptr<ElementRecorder> elements_;
    std::unique_ptr<RawInputMonitor> buttons_;
    std::shared_ptr<OwnInput> own_;
    std::mutex heldLock_;  // taken before pathLock_
    HeldPresses<HeldClick> held_;
    std::atomic<bool> running_{false};
    std::thread poller_;
    std::thread imager_;
    std::mutex imageLock_;  // sampleCursorImage runs from the image thread and at start
    mutable std::mutex idLock_;
    std::uint16_t currentID_ = 0;
    bool stopped_ = false;
    // The pointer's path and what waits for its place: written by the sampling thread and by
    // the clicks.
    std::mutex pathLock_;
    float lastX_ = 0, lastY_ = 0;
    bool haveLast_ = false;
    std::uint16_t lastID_ = 65535;
    double lastT_ = 0;
    std::optional<double> firstMoveT_;       // the earliest move written
    std::optional<std::int64_t> lastMedia_;  // the latest media time a tick reached
    std::optional<Point2> knownPlace_;       // the pointer's latest place, once the pointer gave one
    std::vector<HeldClick> placeless_;       // kept clicks waiting for the pointer's place
};

}  // namespace qm
