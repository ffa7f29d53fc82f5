#include "platform/input/input_devices.hpp"

#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <linux/input.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <ctime>

namespace qm {

InputDeviceRole classifyInputDevice(const std::function<bool(unsigned type, unsigned code)>& has) {
    InputDeviceRole role;
    role.keyboard = has(EV_KEY, KEY_A) && has(EV_KEY, KEY_Z) && has(EV_KEY, KEY_SPACE);
    role.pointer = has(EV_KEY, BTN_LEFT) || has(EV_REL, REL_WHEEL);
    return role;
}

std::vector<std::filesystem::path> inputDeviceNodes(const std::filesystem::path& folder) {
    std::vector<std::pair<unsigned, std::filesystem::path>> numbered;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() <= 5 || name.compare(0, 5, "event") != 0) continue;
        unsigned number = 0;
        const char* first = name.data() + 5;
        const char* last = name.data() + name.size();
        const auto [end, failure] = std::from_chars(first, last, number);
        if (failure != std::errc() || end != last) continue;
        numbered.emplace_back(number, entry.path());
    }
    std::sort(numbered.begin(), numbered.end());
    std::vector<std::filesystem::path> nodes;
    for (auto& [number, path] : numbered) nodes.push_back(std::move(path));
    return nodes;
}

std::vector<OpenedInputDevice> openInputDevices(const std::filesystem::path& folder) {
    std::vector<OpenedInputDevice> devices;
    for (const auto& node : inputDeviceNodes(folder)) {
        const int fd = ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        libevdev* device = nullptr;
        if (libevdev_new_from_fd(fd, &device) != 0) {
            ::close(fd);
            continue;
        }
        OpenedInputDevice opened;
        opened.role = classifyInputDevice(
            [device](unsigned type, unsigned code) { return libevdev_has_event_code(device, type, code) == 1; });
        if (!opened.role.wanted()) {
            libevdev_free(device);
            ::close(fd);
            continue;
        }
        opened.fd = fd;
        if (const char* name = libevdev_get_name(device)) opened.name = name;
        opened.monotonic = libevdev_set_clock_id(device, CLOCK_MONOTONIC) == 0;
        // The descriptor stays open; the reader reads its records itself.
        libevdev_free(device);
        devices.push_back(std::move(opened));
    }
    return devices;
}

}  // namespace qm
