// Records the whole display into FOLDER/screen.mov until it is killed, while a window of
// its own (claimed by no process, so it is recorded) changes colour every 50 ms. Prints
// "RECORDING" once the take has begun.
#include <sys/prctl.h>

#include <csignal>
#include <cstdio>
#include <iostream>

#include "capture/screen_take.hpp"
#include "capture/x11_test_client.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: capture_take_helper FOLDER\n";
        return 2;
    }
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive the test that runs it
    try {
        qm::testing::X11TestClient client;
        const auto window = client.window(0, 0, 640, 400, 0x202020, 0, "moving");
        auto screen = qm::openX11Screen();
        const auto content = screen->loadShareableContent();
        qm::testing::ScreenTake take(*screen, qm::CaptureTarget::display(content.displays.at(0).displayID), argv[1]);
        take.begin();
        std::cout << "RECORDING" << std::endl;
        for (std::uint32_t i = 0;; ++i) {
            if (!client.recolour(window, (i * 0x1f3b7d) & 0xffffff)) return 1;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}
