// Showing items in the file manager answers false, quickly, wherever no file manager listens,
// so that the caller can fall back to opening the folder.
#include <gtest/gtest.h>

#include "fake_bus_service.hpp"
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

// A file manager on the bus is asked to show the items, as file URIs of their absolute paths
// (escaped where a name needs it), and its answer is taken as shown.
TEST(FileManager, AFileManagerOnTheBusIsAskedToShowTheItemsByTheirAddresses) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
    FakeBusService files(bus.address(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         "<node><interface name='org.freedesktop.FileManager1'>"
                         "<method name='ShowItems'><arg type='as' direction='in'/><arg type='s' direction='in'/></method>"
                         "</interface></node>",
                         [](const std::string&, GVariant*) -> GVariant* { return nullptr; });
    ASSERT_TRUE(files.owned());
    EXPECT_TRUE(showItemsInFileManager({"/tmp/My Demo.qmproj", "/tmp/out/take#1.mp4"}, bus.address()));
    EXPECT_EQ(files.calls(), (std::vector<std::string>{
                                 "ShowItems (['file:///tmp/My%20Demo.qmproj', 'file:///tmp/out/take%231.mp4'], '')"}));
}

}  // namespace
}  // namespace qm
