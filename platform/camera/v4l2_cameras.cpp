#include <fcntl.h>
#include <libv4l2.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/mman.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

#include "core/capture/capture_error.hpp"
#include "core/model/log.hpp"
#include "platform/camera/camera_source.hpp"

namespace qm {

namespace {

int xioctl(int fd, unsigned long request, void* arg) {
    int r;
    do {
        r = v4l2_ioctl(fd, request, arg);
    } while (r < 0 && errno == EINTR);
    return r;
}

bool isCaptureDevice(const std::filesystem::path& path, std::string& name) {
    const int fd = v4l2_open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    v4l2_capability cap{};
    const bool ok = xioctl(fd, VIDIOC_QUERYCAP, &cap) == 0;
    v4l2_close(fd);
    if (!ok) return false;
    const std::uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING)) return false;
    name = reinterpret_cast<const char*>(cap.card);
    return true;
}

// Every size the camera offers in a pixel format (by default BGR24, which libv4l2 converts
// to) with its frame rates.
std::vector<CameraFormat> formatsOf(int fd, std::uint32_t pixelFormat = V4L2_PIX_FMT_BGR24) {
    std::vector<CameraFormat> formats;
    v4l2_frmsizeenum size{};
    size.pixel_format = pixelFormat;
    for (size.index = 0; xioctl(fd, VIDIOC_ENUM_FRAMESIZES, &size) == 0; ++size.index) {
        if (size.type != V4L2_FRMSIZE_TYPE_DISCRETE) {
            formats.push_back({static_cast<int>(size.stepwise.max_width), static_cast<int>(size.stepwise.max_height),
                               {{1, 30, {1, 30}, {1, 1}}}});
            break;
        }
        CameraFormat f{static_cast<int>(size.discrete.width), static_cast<int>(size.discrete.height), {}};
        v4l2_frmivalenum interval{};
        interval.pixel_format = pixelFormat;
        interval.width = size.discrete.width;
        interval.height = size.discrete.height;
        for (interval.index = 0; xioctl(fd, VIDIOC_ENUM_FRAMEINTERVALS, &interval) == 0; ++interval.index) {
            if (interval.type == V4L2_FRMIVAL_TYPE_DISCRETE && interval.discrete.numerator > 0) {
                const FrameDuration d{interval.discrete.numerator, interval.discrete.denominator};
                const double rate = 1.0 / d.seconds();
                f.frameRateRanges.push_back({rate, rate, d, d});
            } else if (interval.stepwise.min.numerator > 0 && interval.stepwise.max.numerator > 0) {
                const FrameDuration shortest{interval.stepwise.min.numerator, interval.stepwise.min.denominator};
                const FrameDuration longest{interval.stepwise.max.numerator, interval.stepwise.max.denominator};
                f.frameRateRanges.push_back({1.0 / longest.seconds(), 1.0 / shortest.seconds(), shortest, longest});
                break;
            }
        }
        formats.push_back(std::move(f));
    }
    return formats;
}

// A pixel format's four-character code as text, first character in the lowest byte; "?" when
// a byte is not printable ASCII.
std::string fourccText(std::uint32_t code) {
    std::string text;
    for (int i = 0; i < 4; ++i) {
        const unsigned char c = static_cast<unsigned char>((code >> (8 * i)) & 0xff);
        if (c < 0x20 || c > 0x7e) return "?";
        text.push_back(static_cast<char>(c));
    }
    return text;
}

std::optional<ActiveCameraFormat> activeFormatOf(int fd) {
    v4l2_format fmt{};
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (xioctl(fd, VIDIOC_G_FMT, &fmt) < 0) return std::nullopt;
    ActiveCameraFormat active{fourccText(fmt.fmt.pix.pixelformat), static_cast<int>(fmt.fmt.pix.width),
                              static_cast<int>(fmt.fmt.pix.height), {}};
    v4l2_streamparm parm{};
    parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (xioctl(fd, VIDIOC_G_PARM, &parm) == 0 && parm.parm.capture.timeperframe.numerator > 0 &&
        parm.parm.capture.timeperframe.denominator > 0)
        active.minFrameDuration = {parm.parm.capture.timeperframe.numerator, parm.parm.capture.timeperframe.denominator};
    return active;
}

class V4L2Camera : public RunningCamera {
public:
    V4L2Camera(const std::string& path, int preferredWidth, CameraFrameHandler handler) : handler_(std::move(handler)) {
        fd_ = v4l2_open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) throw CaptureError::targetNotFound("That camera");
        try {
            configure(preferredWidth);
            startStreaming();
        } catch (...) {
            release();
            throw;
        }
        thread_ = std::thread([this] { loop(); });
    }
    ~V4L2Camera() override {
        stop();
        release();
    }

    void stop() override {
        running_ = false;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) {
            v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            xioctl(fd_, VIDIOC_STREAMOFF, &type);
        }
    }
    int width() const override { return width_; }
    int height() const override { return height_; }

private:
    void configure(int preferredWidth) {
        const auto formats = formatsOf(fd_);
        v4l2_format fmt{};
        fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (xioctl(fd_, VIDIOC_G_FMT, &fmt) < 0) throw CaptureError::targetNotFound("That camera");
        fmt.fmt.pix.pixelformat = V4L2_PIX_FMT_BGR24;
        fmt.fmt.pix.field = V4L2_FIELD_ANY;
        std::optional<FrameDuration> duration;
        if (const auto best = chooseCameraFormat(formats, preferredWidth)) {
            fmt.fmt.pix.width = static_cast<std::uint32_t>(formats[*best].width);
            fmt.fmt.pix.height = static_cast<std::uint32_t>(formats[*best].height);
            duration = minFrameDuration(formats[*best].frameRateRanges, 30);
        }
        if (xioctl(fd_, VIDIOC_S_FMT, &fmt) < 0 || fmt.fmt.pix.pixelformat != V4L2_PIX_FMT_BGR24)
            throw CaptureError::targetNotFound("That camera");
        width_ = static_cast<int>(fmt.fmt.pix.width);
        height_ = static_cast<int>(fmt.fmt.pix.height);
        stride_ = fmt.fmt.pix.bytesperline ? fmt.fmt.pix.bytesperline : static_cast<std::uint32_t>(width_ * 3);
        if (duration) {
            v4l2_streamparm parm{};
            parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            parm.parm.capture.timeperframe.numerator = static_cast<std::uint32_t>(duration->value);
            parm.parm.capture.timeperframe.denominator = static_cast<std::uint32_t>(duration->timescale);
            if (xioctl(fd_, VIDIOC_S_PARM, &parm) < 0)
                logMessage(LogLevel::error, "capture", std::string("Couldn't configure the camera: ") + std::strerror(errno));
        }
    }

    void startStreaming() {
        v4l2_requestbuffers request{};
        request.count = 4;
        request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        request.memory = V4L2_MEMORY_MMAP;
        if (xioctl(fd_, VIDIOC_REQBUFS, &request) < 0 || request.count < 2) throw CaptureError::targetNotFound("That camera");
        for (std::uint32_t i = 0; i < request.count; ++i) {
            v4l2_buffer buffer{};
            buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buffer.memory = V4L2_MEMORY_MMAP;
            buffer.index = i;
            if (xioctl(fd_, VIDIOC_QUERYBUF, &buffer) < 0) throw CaptureError::targetNotFound("That camera");
            void* address = v4l2_mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, buffer.m.offset);
            if (address == MAP_FAILED) throw CaptureError::targetNotFound("That camera");
            buffers_.push_back({address, buffer.length});
            if (xioctl(fd_, VIDIOC_QBUF, &buffer) < 0) throw CaptureError::targetNotFound("That camera");
        }
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (xioctl(fd_, VIDIOC_STREAMON, &type) < 0) throw CaptureError::targetNotFound("That camera");
    }

    void loop() {
        while (running_.load()) {
            pollfd p{fd_, POLLIN, 0};
            const int r = poll(&p, 1, 100);
            if (r <= 0) continue;
            v4l2_buffer buffer{};
            buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buffer.memory = V4L2_MEMORY_MMAP;
            if (xioctl(fd_, VIDIOC_DQBUF, &buffer) < 0) {
                if (errno == EAGAIN) continue;
                logMessage(LogLevel::error, "capture", std::string("The camera stopped: ") + std::strerror(errno));
                return;
            }
            // Monotonic buffer stamps are host times already; others are stamped on arrival.
            HostTime host;
            if ((buffer.flags & V4L2_BUF_FLAG_TIMESTAMP_MASK) == V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC)
                host = static_cast<HostTime>(buffer.timestamp.tv_sec) * nanosPerSecond + buffer.timestamp.tv_usec * 1000;
            else
                host = hostClockNow();
            auto picture = std::make_shared<PixelBuffer>(width_, height_);
            const auto* src = static_cast<const std::uint8_t*>(buffers_[buffer.index].address);
            for (int y = 0; y < height_ && static_cast<std::size_t>(y) * stride_ + static_cast<std::size_t>(width_) * 3 <= buffer.bytesused; ++y) {
                const std::uint8_t* s = src + static_cast<std::size_t>(y) * stride_;
                std::uint8_t* d = picture->row(y);
                for (int x = 0; x < width_; ++x) {
                    d[x * 4] = s[x * 3];
                    d[x * 4 + 1] = s[x * 3 + 1];
                    d[x * 4 + 2] = s[x * 3 + 2];
                    d[x * 4 + 3] = 255;
                }
            }
            xioctl(fd_, VIDIOC_QBUF, &buffer);
            if (handler_) handler_(std::move(picture), host);
        }
    }

    void release() {
        for (const auto& b : buffers_) v4l2_munmap(b.address, b.length);
        buffers_.clear();
        if (fd_ >= 0) v4l2_close(fd_);
        fd_ = -1;
    }

    struct Mapped {
        void* address;
        std::size_t length;
    };
    int fd_ = -1;
    int width_ = 0, height_ = 0;
    std::uint32_t stride_ = 0;
    std::vector<Mapped> buffers_;
    CameraFrameHandler handler_;
    std::atomic<bool> running_{true};
    std::thread thread_;
};

class V4L2Cameras : public CameraSystem {
public:
    std::vector<CaptureDeviceInfo> cameras() override {
        std::vector<std::filesystem::path> paths;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator("/dev", ec))
            if (entry.path().filename().string().starts_with("video")) paths.push_back(entry.path());
        std::sort(paths.begin(), paths.end());
        std::vector<CaptureDeviceInfo> list;
        for (const auto& path : paths) {
            std::string name;
            if (isCaptureDevice(path, name)) list.push_back({path.string(), name});
        }
        return list;
    }

    std::optional<std::vector<CameraFormatDescription>> formats(const std::string& id) override {
        const int fd = openKnown(id);
        if (fd < 0) return std::nullopt;
        std::vector<CameraFormatDescription> list;
        v4l2_fmtdesc description{};
        description.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        for (description.index = 0; xioctl(fd, VIDIOC_ENUM_FMT, &description) == 0; ++description.index)
            for (CameraFormat& f : formatsOf(fd, description.pixelformat))
                list.push_back({fourccText(description.pixelformat), f.width, f.height, std::move(f.frameRateRanges)});
        v4l2_close(fd);
        return list;
    }

    std::optional<ActiveCameraFormat> configureFormat(const std::string& id, int preferredWidth) override {
        const int fd = openKnown(id);
        if (fd < 0) return std::nullopt;
        // The same choice a recording makes: a BGR24 size near the preferred width at 30
        // frames per second.
        const auto choices = formatsOf(fd);
        if (const auto best = chooseCameraFormat(choices, preferredWidth)) {
            v4l2_format fmt{};
            fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            bool set = xioctl(fd, VIDIOC_G_FMT, &fmt) == 0;
            if (set) {
                fmt.fmt.pix.pixelformat = V4L2_PIX_FMT_BGR24;
                fmt.fmt.pix.field = V4L2_FIELD_ANY;
                fmt.fmt.pix.width = static_cast<std::uint32_t>(choices[*best].width);
                fmt.fmt.pix.height = static_cast<std::uint32_t>(choices[*best].height);
                set = xioctl(fd, VIDIOC_S_FMT, &fmt) == 0;
            }
            if (set) {
                if (const auto duration = minFrameDuration(choices[*best].frameRateRanges, 30)) {
                    v4l2_streamparm parm{};
                    parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
                    parm.parm.capture.timeperframe.numerator = static_cast<std::uint32_t>(duration->value);
                    parm.parm.capture.timeperframe.denominator = static_cast<std::uint32_t>(duration->timescale);
                    set = xioctl(fd, VIDIOC_S_PARM, &parm) == 0;
                }
            }
            if (!set)
                logMessage(LogLevel::error, "capture", std::string("Couldn't configure the camera: ") + std::strerror(errno));
        }
        auto active = activeFormatOf(fd);
        v4l2_close(fd);
        return active;
    }

    std::unique_ptr<RunningCamera> open(const std::string& id, int preferredWidth, CameraFrameHandler handler) override {
        bool known = false;
        for (const auto& c : cameras()) known = known || c.id == id;
        if (!known) throw CaptureError::targetNotFound("That camera");
        return std::make_unique<V4L2Camera>(id, preferredWidth, std::move(handler));
    }

private:
    // An open descriptor of a listed camera, or -1.
    int openKnown(const std::string& id) {
        bool known = false;
        for (const auto& c : cameras()) known = known || c.id == id;
        return known ? v4l2_open(id.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC) : -1;
    }
};

}  // namespace

std::unique_ptr<CameraSystem> openV4L2Cameras() { return std::make_unique<V4L2Cameras>(); }

std::vector<CaptureDeviceInfo> connectedDevices() { return {}; }

}  // namespace qm
