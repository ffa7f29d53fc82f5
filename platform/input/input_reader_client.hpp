#pragma once
// The program's side of the input reader (reader/input_reader_main.cpp): the reader process of
// one take, started when the take is set up and ended with it, and its records turned into the
// raw input the recorders log: mouse buttons and wheel steps at the pointer's place as the
// screen-cast stream last gave it, keys with their symbols in the desktop's layout.
#include <atomic>
#include <condition_variable>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/input/input_events.hpp"
#include "platform/input/key_names.hpp"
#include "platform/input/raw_input.hpp"

namespace qm {

// Records of the reader as raw input.
class EvdevTranslator {
public:
    using Pointer = std::function<std::optional<Point2>()>;
    EvdevTranslator(std::shared_ptr<const KeyNames> names, Pointer pointer)
        : names_(std::move(names)), pointer_(std::move(pointer)) {}

    // The raw input of one frame. Buttons become X buttons (left 1, middle 2, right 3, back 8,
    // forward 9, then 10 on); each wheel step one press of button 4 (up), 5 (down), 6 (left) or
    // 7 (right); keys X keycodes (the kernel's code + 8) with their unshifted keysym, a repeat a
    // key going down again. Records are stamped with their own time.
    std::vector<RawInput> translate(const InputFrame& frame) const;
    // The X button of a kernel button code; none for codes that are no mouse button.
    static std::optional<std::uint32_t> xButton(std::uint16_t code);

private:
    std::shared_ptr<const KeyNames> names_;
    Pointer pointer_;
};

struct InputReaderLaunch {
    enum class Way { direct, polkit, replay };
    Way way = Way::direct;
    std::filesystem::path reader;      // the reader program
    std::filesystem::path replayFile;  // replay: the records, opened with this program's rights
    bool keys = true;                  // false: buttons and wheels only, no keyboard opened
};

class InputReaderSession final : public TakeInputSource, public std::enable_shared_from_this<InputReaderSession> {
public:
    // Starts the reader and waits until it reads (its header came) or ends. Null, with a
    // sentence for the user in `problem`, when it could not start or was not allowed to.
    static std::shared_ptr<InputReaderSession> start(const InputReaderLaunch& launch, EvdevTranslator translator,
                                                     std::chrono::seconds wait, std::string& problem);
    ~InputReaderSession() override { stop(); }
    // Ends the reader: the control pipe closes, and a reader that does not end at once is
    // killed. Its exit status (0 when it ended as asked), -1 when it had to be killed; nothing
    // when it had already been ended.
    std::optional<int> stop();
    InputReaderSession(const InputReaderSession&) = delete;
    InputReaderSession& operator=(const InputReaderSession&) = delete;

    void begin(std::int64_t startHost) override;
    std::unique_ptr<RawInputMonitor> subscribe(RawInputHandler handler) override;
    bool readsKeys() const override { return header_.keyboards > 0; }
    const InputReaderHeader& header() const { return header_; }
    // The reader's process while it runs.
    int pid() const { return pid_; }
    // Raw inputs handed out so far.
    std::uint64_t delivered() const { return delivered_; }

private:
    class Subscription;
    InputReaderSession(EvdevTranslator translator) : translator_(std::move(translator)) {}
    void readLoop();
    void deliver(const InputFrame& frame);
    void unsubscribe(Subscription* subscription);

    EvdevTranslator translator_;
    int pid_ = -1;
    int control_ = -1;  // the reader's standard input (a socket, so a write never raises SIGPIPE)
    int events_ = -1;   // its standard output
    InputReaderHeader header_;
    std::thread thread_;
    std::mutex lock_;
    std::condition_variable changed_;
    bool headerRead_ = false;
    bool ended_ = false;
    std::vector<Subscription*> subscribers_;
    std::atomic<std::uint64_t> delivered_{0};
};

// Runs the reader through pkexec once to see whether the user may use it: polkit asks for an
// administrator's password. None when allowed; otherwise the sentence to show.
std::optional<std::string> checkInputReaderThroughPolkit(const std::filesystem::path& reader);

}  // namespace qm
