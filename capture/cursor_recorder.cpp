#include "capture/cursor_recorder.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "core/model/log.hpp"

namespace qm {

CursorInputs CursorInputs::x11() {
    CursorInputs inputs;
    inputs.pointer = openX11Pointer();
    inputs.images = openX11CursorImages();
    inputs.openButtons = [](RawInputHandler handler) { return openX11RawInput(std::move(handler)); };
    return inputs;
}

CursorRecorder::CursorRecorder(const ProjectPackage& package, std::shared_ptr<RecordingClock> clock,
                               std::shared_ptr<Accessibility> elements, Region region, CursorInputs inputs)
    : package_(package),
      region_(std::move(region)),
      clock_(std::move(clock)),
      writer_(std::make_unique<CursorLogWriter>(package.cursorLogURL())),
      cache_(package),
      inputs_(std::move(inputs)) {
    if (elements) {
        try {
            elements_ = std::make_unique<ElementRecorder>(package.elementsURL(), std::move(elements));
        } catch (const std::exception&) {
            elements_.reset();
        }
    }
}

CursorRecorder::~CursorRecorder() { stop(); }

std::pair<float, float> CursorRecorder::fractions(Point2 location, const Rect2& region) {
    const double x = (location.x - region.x) / std::max(1.0, region.width);
    const double y = (location.y - region.y) / std::max(1.0, region.height);
    return {static_cast<float>(x), static_cast<float>(y)};
}

std::int16_t CursorRecorder::scrollDelta(double delta) {
    const double tenths = std::clamp(delta * 10, -32768.0, 32767.0);
    return static_cast<std::int16_t>(std::trunc(tenths));
}

std::uint8_t CursorRecorder::storedButton(std::uint32_t xButton) {
    if (xButton == 1) return 0;
    if (xButton == 3) return 1;
    return 2;
}

std::uint16_t CursorRecorder::currentID() const {
    std::lock_guard guard(idLock_);
    return currentID_;
}

void CursorRecorder::start() {
    if (running_ || stopped_) return;
    running_ = true;
    sampleCursorImage();
    if (inputs_.openButtons)
        buttons_ = inputs_.openButtons([this](const RawInput& input) { handleButton(input); });
    poller_ = std::thread([this] { pollLoop(); });
    imager_ = std::thread([this] { imageLoop(); });
}

void CursorRecorder::stop() {
    if (stopped_) return;
    stopped_ = true;
    running_ = false;
    buttons_.reset();
    if (poller_.joinable()) poller_.join();
    if (imager_.joinable()) imager_.join();
    {
        std::lock_guard guard(heldLock_);
        settleHeld(true);
    }
    bool placeMissing = false;
    {
        std::lock_guard guard(pathLock_);
        placeMissing = (!haveLast_ && lastMedia_) || !placeless_.empty();
    }
    std::optional<Point2> place;
    if (placeMissing && inputs_.pointer) {
        const auto until = std::chrono::steady_clock::now() + firstPlaceWait;
        place = inputs_.pointer->position();
        while (!place && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            place = inputs_.pointer->position();
        }
    }
    {
        std::lock_guard guard(pathLock_);
        if (place) {
            placeWaitingClicks(*place);
            if (!haveLast_ && lastMedia_) {
                logMessage(LogLevel::info, "capture", "The pointer's place came only after the take's last tick; logged at its end");
                logMove(secondsFromNanos(*lastMedia_), *place);
            }
        }
        if (!placeless_.empty())
            logMessage(LogLevel::warning, "capture",
                       std::to_string(placeless_.size()) + " clicks and scrolls were left out: the pointer's place never came");
        placeless_.clear();
    }
    writer_->close();
    cache_.waitForWrites();
    // Saved again so that the catalog on disk is complete even if an earlier save failed.
    package_.saveCursorCatalog(CursorCatalog{cache_.entries()});
    if (elements_) elements_->close();
}

void CursorRecorder::sampleCursorImage() {
    std::lock_guard guard(imageLock_);
    if (!inputs_.images) return;
    const auto image = inputs_.images->current();
    if (!image) return;
    if (const auto id = cache_.idFor(*image)) {
        std::lock_guard idGuard(idLock_);
        currentID_ = *id;
    }
}

void CursorRecorder::sampleAt(std::int64_t host, std::optional<Point2> position) {
    const auto media = clock_->mediaTimeForHostTime(host);
    std::lock_guard guard(pathLock_);
    if (media) lastMedia_ = *media;
    if (!position) return;
    knownPlace_ = position;
    placeWaitingClicks(*position);
    if (media) logMove(secondsFromNanos(*media), *position);
}

void CursorRecorder::logMove(double t, Point2 position) {
    const auto [x, y] = fractions(position, region_());
    const std::uint16_t id = currentID();
    if (haveLast_ && x == lastX_ && y == lastY_ && id == lastID_ && t - lastT_ < 1.0) return;
    appendMove(t, x, y, id);
    haveLast_ = true;
    lastX_ = x;
    lastY_ = y;
    lastID_ = id;
    lastT_ = t;
}

void CursorRecorder::appendMove(double t, float x, float y, std::uint16_t cursorID) {
    CursorEvent event;
    event.t = t;
    event.x = x;
    event.y = y;
    event.cursorID = cursorID;
    event.kind = CursorEvent::Kind::move;
    writer_->append(event);
    if (!firstMoveT_ || t < *firstMoveT_) firstMoveT_ = t;
}

void CursorRecorder::handleButton(const RawInput& input) {
    if (input.kind != RawInput::Kind::buttonDown && input.kind != RawInput::Kind::buttonUp) return;
    // Nothing before the take, while it is paused or after its end.
    const auto media = clock_->mediaTimeForHostTime(input.host);
    if (!media) return;
    const bool down = input.kind == RawInput::Kind::buttonDown;
    const bool wheel = input.detail >= 4 && input.detail <= 7;
    if (wheel && !down) return;  // a wheel step is one press and release; the press counts
    HeldClick held;
    held.region = region_();
    held.place = input.position;
    CursorEvent& event = held.event;
    event.t = secondsFromNanos(*media);
    event.cursorID = currentID();
    if (wheel) {
        // Button 4 scrolls up, 5 down, 6 left, 7 right: one step is one line of the wheel,
        // positive towards the top and the left as the log counts it.
        const double dx = input.detail == 6 ? 1 : input.detail == 7 ? -1 : 0;
        const double dy = input.detail == 4 ? 1 : input.detail == 5 ? -1 : 0;
        event.kind = CursorEvent::Kind::scroll;
        event.dx = scrollDelta(dx);
        event.dy = scrollDelta(dy);
    } else {
        event.kind = down ? CursorEvent::Kind::down : CursorEvent::Kind::up;
        event.button = storedButton(input.detail);
    }
    held.wantsElement = down && !wheel && input.detail == 1 && elements_;
    // A press whose place is not known yet looks its element up once it is.
    if (held.wantsElement && held.place) held.element = elements_->hold(*held.place, event.t, held.region);
    std::lock_guard guard(heldLock_);
    held_.hold(input, std::move(held));
    settleHeld(false);
}

void CursorRecorder::settleHeld(bool all) {
    held_.settle(
        own_.get(), hostClockNow(), all, [this](const HeldClick& click) { writeClick(click); },
        [this](const HeldClick& click) {
            if (click.element) elements_->decide(*click.element, false);
        });
}

void CursorRecorder::writeClick(HeldClick click) {
    std::lock_guard guard(pathLock_);
    // The raw event came without the pointer's place: the recorder's own latest one, else it
    // waits for the first.
    const std::optional<Point2> place = click.place ? click.place : knownPlace_;
    if (!place) {
        placeless_.push_back(std::move(click));
        return;
    }
    writePlacedClick(click, *place);
}

void CursorRecorder::placeWaitingClicks(Point2 place) {
    if (placeless_.empty()) return;
    logMessage(LogLevel::info, "capture",
               std::to_string(placeless_.size()) +
                   " clicks and scrolls came before the pointer's place; logged where the pointer was first seen");
    for (HeldClick& click : placeless_) writePlacedClick(click, place);
    placeless_.clear();
}

void CursorRecorder::writePlacedClick(HeldClick& click, Point2 place) {
    const auto [x, y] = fractions(place, click.region);
    click.event.x = x;
    click.event.y = y;
    // The pointer's path starts no later than its first click, where that click was (a click
    // handed over late may come after the first tick that saw the pointer).
    if (inputs_.pointer && (!firstMoveT_ || click.event.t < *firstMoveT_)) {
        appendMove(click.event.t, x, y, click.event.cursorID);
        if (!haveLast_) {
            haveLast_ = true;
            lastX_ = x;
            lastY_ = y;
            lastID_ = click.event.cursorID;
            lastT_ = click.event.t;
        }
    }
    writer_->append(click.event);
    if (click.element) {
        elements_->decide(*click.element, true);
    } else if (click.wantsElement && elements_) {
        elements_->record(place, click.event.t, click.region);
    }
}

void CursorRecorder::pollLoop() {
    using clock = std::chrono::steady_clock;
    const auto period = std::chrono::nanoseconds(1'000'000'000 / 120);
    auto next = clock::now();
    while (running_) {
        const std::int64_t host = hostClockNow();
        sampleAt(host, inputs_.pointer ? inputs_.pointer->position() : std::nullopt);
        next += period;
        const auto now = clock::now();
        if (next > now)
            std::this_thread::sleep_until(next);
        else
            next = now;  // a late tick does not cause a burst of catch-up ticks
    }
}

void CursorRecorder::imageLoop() {
    using clock = std::chrono::steady_clock;
    const auto period = std::chrono::nanoseconds(1'000'000'000 / 15);
    auto next = clock::now() + period;
    int ticks = 0;
    while (running_) {
        std::this_thread::sleep_until(next);
        next += period;
        if (!running_) break;
        sampleCursorImage();
        {
            std::lock_guard guard(heldLock_);
            settleHeld(false);
        }
        if (++ticks % 15 == 0) writer_->flush(false);
    }
}

}  // namespace qm
