// qm-input-reader: the clicks, scrolls and keys of the kernel's input devices for one take of
// a Wayland desktop, where no program may see other programs' input. The program starts it when
// a take is set up and ends it with the take; it is never left running.
//
//   qm-input-reader            read the keyboards and pointing devices of /dev/input
//   qm-input-reader --check    open them, report how many there are, and end
//   qm-input-reader --replay   replay the records of descriptor 3 instead (tests, demos)
//   ... --buttons-only         (reading or replaying) buttons and wheels only: a take that logs
//                              no keys opens no keyboard, and no key leaves the reader
//
// It opens the devices first (as root when started through pkexec), then gives up every right
// it does not need (see input_reader_rights.hpp) before it reads a single record. It takes no
// file name: the devices' folder is fixed, and a replay reads a descriptor its caller opened
// with the caller's own rights.
//
// Standard output: a header (input_events.hpp), then the button, wheel and key records in
// whole frames, stamped on the monotonic clock. Standard input: the start of the take, 8 bytes
// (little-endian nanoseconds of the monotonic clock); no record is written before it, and a
// replay's first record falls on it. The reader ends when standard input closes, when its
// output is no longer read, or when the program that started it goes.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/input/input_devices.hpp"
#include "platform/input/input_events.hpp"
#include "platform/input/input_reader_rights.hpp"

namespace {

using namespace qm;

constexpr int replayDescriptor = 3;

// The program that started the reader (pkexec replaces itself by the reader, so that program is
// the parent). Its end closes the control pipe; the parent is also looked at every second, in
// case something else holds that pipe open.
pid_t startingParent = 0;
bool parentGone() { return ::getppid() != startingParent; }

std::int64_t now(clockid_t clock) {
    timespec ts{};
    ::clock_gettime(clock, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "qm-input-reader: %s\n", message.c_str());
    return 1;
}

// Writes everything; false once the pipe is no longer read.
bool writeAll(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The control pipe: the start of the take, then only its end.
class Control {
public:
    // Reads what is there; false once the pipe has closed.
    bool read() {
        std::uint8_t buffer[64];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0) return errno == EINTR || errno == EAGAIN;
        if (n == 0) return false;
        for (ssize_t i = 0; i < n && received_ < 8; ++i) start_ |= static_cast<std::int64_t>(buffer[i]) << (8 * received_++);
        return true;
    }
    bool started() const { return received_ == 8; }
    std::int64_t start() const { return start_; }

private:
    std::int64_t start_ = 0;
    int received_ = 0;
};

// Buttons and wheels only, when the take logs no keys.
bool buttonsOnly = false;

// Writes a frame, without its keys when only buttons are asked for; a frame left with nothing
// but its report is not written.
bool writeFrame(InputFrame frame) {
    if (buttonsOnly) {
        std::erase_if(frame, [](const input_event& r) { return r.type == EV_KEY && isKeyboardKey(r.code); });
        if (frame.size() < 2) return true;
    }
    return writeAll(frame.data(), frame.size() * sizeof(input_event));
}

int readDevices(std::vector<OpenedInputDevice> devices, Control& control) {
    std::vector<InputEventParser> parsers(devices.size());
    std::vector<pollfd> watched;
    for (;;) {
        watched.clear();
        watched.push_back({STDIN_FILENO, POLLIN, 0});
        for (const auto& device : devices) watched.push_back({device.fd, POLLIN, 0});
        const int ready = ::poll(watched.data(), watched.size(), 1000);
        if (ready < 0 && errno != EINTR) return fail(std::string("poll: ") + std::strerror(errno));
        if (parentGone()) return 0;
        if (ready <= 0) continue;
        if (watched[0].revents && !control.read()) return 0;
        for (std::size_t i = 0; i < devices.size(); ++i) {
            if (!watched[i + 1].revents) continue;
            input_event records[64];
            const ssize_t n = ::read(devices[i].fd, records, sizeof records);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) {
                // Unplugged: the others go on.
                ::close(devices[i].fd);
                devices.erase(devices.begin() + static_cast<std::ptrdiff_t>(i));
                parsers.erase(parsers.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
            bool written = true;
            const bool monotonic = devices[i].monotonic;
            parsers[i].feed({reinterpret_cast<const std::uint8_t*>(records), static_cast<std::size_t>(n)},
                            [&](const InputFrame& frame) {
                                // Nothing from before the take's start leaves the reader.
                                if (!control.started() || !written) return;
                                InputFrame out = frame;
                                if (!monotonic) {
                                    const std::int64_t realtime = now(CLOCK_REALTIME), monotonicNow = now(CLOCK_MONOTONIC);
                                    for (auto& record : out)
                                        record = withStamp(record, monotonicFromRealtime(stampNanos(record), realtime,
                                                                                        monotonicNow));
                                }
                                written = writeFrame(out);
                            });
            if (!written) return 0;
        }
    }
}

int replay(Control& control) {
    // Waits for the start, watching for the end.
    while (!control.started()) {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        if (::poll(&p, 1, 1000) < 0 && errno != EINTR) return fail(std::string("poll: ") + std::strerror(errno));
        if (parentGone()) return 0;
        if (p.revents && !control.read()) return 0;
    }
    ReplaySchedule schedule(control.start());
    InputEventParser parser;
    bool going = true;
    const auto play = [&](const InputFrame& frame) {
        if (!going) return;
        // The offsets count from the file's first record, whatever it is.
        if (const auto first = parser.firstStamp()) schedule.hostFor(*first);
        InputFrame out = frame;
        for (auto& record : out) record = withStamp(record, schedule.hostFor(stampNanos(record)));
        // Each frame leaves at its own time; the end of the take may come first.
        for (;;) {
            const std::int64_t wait = stampNanos(out.front()) - now(CLOCK_MONOTONIC);
            if (wait <= 0) break;
            pollfd p{STDIN_FILENO, POLLIN, 0};
            const int timeout = static_cast<int>(std::min<std::int64_t>(wait / 1'000'000 + 1, 1000));
            if ((::poll(&p, 1, timeout) > 0 && !control.read()) || parentGone()) {
                going = false;
                return;
            }
        }
        going = writeFrame(out);
    };
    std::uint8_t buffer[4096];
    for (;;) {
        const ssize_t n = ::read(replayDescriptor, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(std::string("reading the records: ") + std::strerror(errno));
        if (n == 0) break;
        parser.feed({buffer, static_cast<std::size_t>(n)}, play);
        if (!going) return 0;
    }
    parser.finish(play);
    // Everything is out: the reader stays until the take ends, like one reading devices.
    while (going && !parentGone()) {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        if (::poll(&p, 1, 1000) > 0 && !control.read()) break;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if ((arguments.empty() || arguments[0] != "--check") && !arguments.empty() && arguments.back() == "--buttons-only") {
        buttonsOnly = true;
        arguments.pop_back();
    }
    const std::string mode = arguments.size() == 1 ? arguments[0] : arguments.empty() ? "" : "?";
    if (mode != "" && mode != "--check" && mode != "--replay") {
        std::fprintf(stderr, "usage: qm-input-reader [--check | --replay] [--buttons-only]\n"
                             "Reads the clicks, scrolls and keys of this computer's input devices for one\n"
                             "recording of Quillmere. Quillmere starts it; it is not meant to be run by hand.\n");
        return 2;
    }
    startingParent = ::getppid();
    ::signal(SIGPIPE, SIG_IGN);
    // Nothing inherited stays open but the pipes and, for a replay, its records.
    ::syscall(SYS_close_range, mode == "--replay" ? replayDescriptor + 1 : replayDescriptor, ~0U, 0);
    if (mode == "--replay" && ::fcntl(replayDescriptor, F_GETFD) < 0) return fail("no records to replay on descriptor 3");

    // The devices are opened with the rights the reader was started with, and only then are
    // those rights given up; a replay opens nothing and gives them up at once.
    std::vector<OpenedInputDevice> devices;
    if (mode != "--replay") devices = openInputDevices("/dev/input");
    if (buttonsOnly) {
        std::erase_if(devices, [](const OpenedInputDevice& device) {
            if (device.role.pointer) return false;
            ::close(device.fd);
            return true;
        });
    }
    const auto drop = plannedRightsDrop(::geteuid(), std::getenv("PKEXEC_UID"));
    if (!drop) return fail("PKEXEC_UID does not name a user");
    std::string error;
    if (!dropRights(*drop, error)) return fail("cannot give up its rights: " + error);
    if (parentGone()) return 0;

    InputReaderHeader header;
    for (const auto& device : devices) {
        header.keyboards += device.role.keyboard && !buttonsOnly ? 1 : 0;
        header.pointers += device.role.pointer ? 1 : 0;
    }
    if (mode == "--replay") {
        header.keyboards = buttonsOnly ? 0 : 1;
        header.pointers = 1;
    }
    const auto bytes = header.encode();
    if (!writeAll(bytes.data(), bytes.size())) return 0;
    if (mode == "--check") return 0;
    Control control;
    return mode == "--replay" ? replay(control) : readDevices(std::move(devices), control);
}
