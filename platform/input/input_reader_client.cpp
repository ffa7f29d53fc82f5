#include "platform/input/input_reader_client.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cerrno>
#include <cstring>

#include "core/model/log.hpp"
#include "platform/input/input_access.hpp"

extern char** environ;

namespace qm {

namespace {

// X's numbers of the buttons after the wheels, as X servers give them.
constexpr std::pair<std::uint16_t, std::uint32_t> buttonNumbers[] = {
    {BTN_LEFT, 1}, {BTN_MIDDLE, 2}, {BTN_RIGHT, 3}, {BTN_SIDE, 8}, {BTN_EXTRA, 9},
    {BTN_FORWARD, 10}, {BTN_BACK, 11}, {BTN_TASK, 12},
};

void closeQuietly(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

struct Spawned {
    pid_t pid = -1;
    int control = -1;
    int events = -1;
};

// Starts the reader with its standard input and output on fresh channels, and the replay's
// records as descriptor 3; nothing else of this program goes with it.
std::optional<Spawned> spawnReader(const std::vector<std::string>& argv, int replay, std::string& problem) {
    int control[2] = {-1, -1};
    int events[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, control) != 0 || ::pipe2(events, O_CLOEXEC) != 0) {
        problem = std::string("The input reader could not be started: ") + std::strerror(errno) + ".";
        for (int* fd : {&control[0], &control[1], &events[0], &events[1]}) closeQuietly(*fd);
        return std::nullopt;
    }
    // A descriptor already numbered 3 would keep its close-on-exec flag through the dup.
    int records = -1;
    if (replay >= 0) records = ::fcntl(replay, F_DUPFD_CLOEXEC, 10);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, control[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, events[1], STDOUT_FILENO);
    if (records >= 0) posix_spawn_file_actions_adddup2(&actions, records, 3);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int status = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    closeQuietly(control[1]);
    closeQuietly(events[1]);
    closeQuietly(records);
    if (status != 0) {
        problem = "The input reader could not be started: " + std::string(std::strerror(status)) + ".";
        closeQuietly(control[0]);
        closeQuietly(events[0]);
        return std::nullopt;
    }
    return Spawned{pid, control[0], events[0]};
}

// Waits for the reader to end, up to `wait`; then it is killed. Its exit status, -1 when it
// was killed or ended on a signal.
int reap(pid_t pid, std::chrono::milliseconds wait) {
    const auto end = std::chrono::steady_clock::now() + wait;
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (done < 0 && errno != EINTR) return -1;
        if (std::chrono::steady_clock::now() >= end) break;
        ::usleep(10'000);
    }
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return -1;
}

// Reads exactly `size` bytes; false at the end of the stream first.
bool readExactly(int fd, std::uint8_t* into, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::read(fd, into, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        into += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// What pkexec's exit status means for the user.
std::string refusal(int status) {
    if (status == 126) return "Reading clicks and keys was not allowed: the password was not given.";
    if (status == 127) return "Reading clicks and keys was not allowed: the desktop could not ask for a password.";
    return "The input reader stopped before it could read the input devices.";
}

}  // namespace

std::optional<std::uint32_t> EvdevTranslator::xButton(std::uint16_t code) {
    for (const auto& [kernel, x] : buttonNumbers)
        if (kernel == code) return x;
    return std::nullopt;
}

std::vector<RawInput> EvdevTranslator::translate(const InputFrame& frame) const {
    std::vector<RawInput> inputs;
    std::optional<Point2> where;
    bool asked = false;
    const auto position = [&] {
        // One reading of the pointer for the whole frame: its records happened together.
        if (!asked && pointer_) where = pointer_();
        asked = true;
        return where;
    };
    for (const input_event& record : frame) {
        RawInput input;
        input.host = stampNanos(record);
        if (record.type == EV_REL && (record.code == REL_WHEEL || record.code == REL_HWHEEL)) {
            // Positive values turn up (the vertical wheel) or right (the horizontal one).
            const bool vertical = record.code == REL_WHEEL;
            input.kind = RawInput::Kind::buttonDown;
            input.detail = vertical ? (record.value > 0 ? 4 : 5) : (record.value > 0 ? 7 : 6);
            input.position = position();
            for (std::int32_t step = 0; step < std::abs(record.value); ++step) inputs.push_back(input);
            continue;
        }
        if (record.type != EV_KEY) continue;
        if (const auto button = xButton(record.code)) {
            if (record.value == 2) continue;
            input.kind = record.value ? RawInput::Kind::buttonDown : RawInput::Kind::buttonUp;
            input.detail = *button;
            input.position = position();
            inputs.push_back(input);
        } else if (isKeyboardKey(record.code)) {
            input.kind = record.value ? RawInput::Kind::keyDown : RawInput::Kind::keyUp;
            input.detail = static_cast<std::uint32_t>(record.code) + 8;
            input.keysym = names_ ? names_->unshiftedKeysym(input.detail) : 0;
            inputs.push_back(input);
        }
    }
    return inputs;
}

class InputReaderSession::Subscription final : public RawInputMonitor {
public:
    Subscription(std::shared_ptr<InputReaderSession> session, RawInputHandler handler)
        : session_(std::move(session)), handler(std::move(handler)) {}
    ~Subscription() override { session_->unsubscribe(this); }
    std::shared_ptr<InputReaderSession> session_;
    RawInputHandler handler;
};

std::shared_ptr<InputReaderSession> InputReaderSession::start(const InputReaderLaunch& launch, EvdevTranslator translator,
                                                              std::chrono::seconds wait, std::string& problem) {
    std::vector<std::string> argv;
    if (launch.way == InputReaderLaunch::Way::polkit) argv.push_back(pkexecProgram);
    argv.push_back(launch.reader.string());
    int replay = -1;
    if (launch.way == InputReaderLaunch::Way::replay) {
        argv.push_back("--replay");
        replay = ::open(launch.replayFile.c_str(), O_RDONLY | O_CLOEXEC);
        if (replay < 0) {
            problem = "The input records in \"" + launch.replayFile.string() + "\" cannot be read: " +
                      std::strerror(errno) + ".";
            return nullptr;
        }
    }
    if (!launch.keys) argv.push_back("--buttons-only");
    const auto spawned = spawnReader(argv, replay, problem);
    closeQuietly(replay);
    if (!spawned) return nullptr;
    std::shared_ptr<InputReaderSession> session(new InputReaderSession(std::move(translator)));
    session->pid_ = spawned->pid;
    session->control_ = spawned->control;
    session->events_ = spawned->events;
    session->thread_ = std::thread([raw = session.get()] { raw->readLoop(); });
    std::unique_lock guard(session->lock_);
    session->changed_.wait_for(guard, wait, [&] { return session->headerRead_ || session->ended_; });
    if (!session->headerRead_) {
        const bool ended = session->ended_;
        guard.unlock();
        // Ends the reader and learns why it stopped.
        closeQuietly(session->control_);
        const int status = reap(session->pid_, std::chrono::milliseconds(2000));
        session->pid_ = -1;
        problem = !ended ? "The input reader did not start in time, so clicks and keys are not recorded."
                  : launch.way == InputReaderLaunch::Way::polkit ? refusal(status)
                                                                 : "The input reader stopped before it could read the input devices.";
        return nullptr;
    }
    return session;
}

std::optional<int> InputReaderSession::stop() {
    closeQuietly(control_);
    std::optional<int> status;
    if (pid_ > 0) status = reap(pid_, std::chrono::milliseconds(3000));
    pid_ = -1;
    if (thread_.joinable()) thread_.join();
    closeQuietly(events_);
    return status;
}

void InputReaderSession::begin(std::int64_t startHost) {
    if (control_ < 0) return;
    std::uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(startHost) >> (8 * i));
    if (::send(control_, bytes, sizeof bytes, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof bytes))
        logError("capture", std::string("The input reader did not take the start of the take: ") + std::strerror(errno));
}

std::unique_ptr<RawInputMonitor> InputReaderSession::subscribe(RawInputHandler handler) {
    // A subscription keeps the session; the recorders drop theirs before the take drops it.
    auto subscription = std::make_unique<Subscription>(shared_from_this(), std::move(handler));
    std::lock_guard guard(lock_);
    subscribers_.push_back(subscription.get());
    return subscription;
}

void InputReaderSession::unsubscribe(Subscription* subscription) {
    std::lock_guard guard(lock_);
    std::erase(subscribers_, subscription);
}

void InputReaderSession::deliver(const InputFrame& frame) {
    const std::vector<RawInput> inputs = translator_.translate(frame);
    std::lock_guard guard(lock_);
    for (const RawInput& input : inputs) {
        for (Subscription* subscriber : subscribers_)
            if (subscriber->handler) subscriber->handler(input);
        ++delivered_;
    }
}

void InputReaderSession::readLoop() {
    std::array<std::uint8_t, InputReaderHeader::size> head{};
    const bool haveHeader = readExactly(events_, head.data(), head.size());
    const auto header = haveHeader ? InputReaderHeader::decode(head) : std::nullopt;
    {
        std::lock_guard guard(lock_);
        if (header) {
            header_ = *header;
            headerRead_ = true;
        } else {
            ended_ = true;
        }
    }
    changed_.notify_all();
    if (!header) return;
    InputEventParser parser;
    std::uint8_t buffer[4096];
    for (;;) {
        const ssize_t n = ::read(events_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        parser.feed({buffer, static_cast<std::size_t>(n)}, [this](const InputFrame& frame) { deliver(frame); });
    }
    {
        std::lock_guard guard(lock_);
        ended_ = true;
    }
    changed_.notify_all();
}

std::optional<std::string> checkInputReaderThroughPolkit(const std::filesystem::path& reader) {
    std::string problem;
    const auto spawned = spawnReader({pkexecProgram, reader.string(), "--check"}, -1, problem);
    if (!spawned) return problem;
    int control = spawned->control, events = spawned->events;
    std::array<std::uint8_t, InputReaderHeader::size> head{};
    const bool answered = readExactly(events, head.data(), head.size());
    closeQuietly(control);
    closeQuietly(events);
    // The password may take the user a while; once answered, the reader ends at once.
    const int status = reap(spawned->pid, std::chrono::milliseconds(answered ? 5000 : 1000));
    if (answered && InputReaderHeader::decode(head)) return std::nullopt;
    return refusal(status);
}

}  // namespace qm
