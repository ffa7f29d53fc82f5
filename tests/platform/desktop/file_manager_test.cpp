// Showing items in the file manager answers false, quickly, wherever no file manager listens,
// so that the caller can fall back to opening the folder.
#include <gtest/gtest.h>

#include "platform/desktop/file_manager.hpp"
#include "platform/desktop/private_bus.hpp"

namespace qm {
namespace {

TEST(FileManager, WithoutAFileManagerNothingIsShownAndTheCallerIsTold) {
    EXPECT_FALSE(showItemsInFileManager({"/tmp/Demo.qmproj"}, "unix:path=/nonexistent/quillmere-test-bus"));
    PrivateBus bus;
    ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
    EXPECT_FALSE(showItemsInFileManager({"/tmp/Demo.qmproj"}, bus.address())) << "a bus with no file manager on it";
    EXPECT_FALSE(showItemsInFileManager({}, bus.address())) << "nothing to show";
}

}  // namespace
}  // namespace qm
