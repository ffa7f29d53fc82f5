#include "app/shell/export_mode.hpp"

#include <gtest/gtest.h>

#include <regex>

#include "app/shell/launch_modes.hpp"
#include "platform/media/gif_writer.hpp"
#include "platform/media/media_probe.hpp"
#include "support/export_test_support.hpp"

namespace qm {
namespace {

TEST(ExportMode, PrintsTheSuccessLineAndPicksGifByExtension) {
    QM_REQUIRE_GPU();
    testing::TempFolder folder;
    const auto package = testing::copyOfFixture(folder.path());
    const auto mp4 = folder.path() / "out.mp4";
    const auto result = runExportMode(package, mp4);
    EXPECT_TRUE(result.succeeded) << result.line;
    EXPECT_TRUE(std::regex_match(result.line, std::regex("EXPORT_OK " + mp4.string() + " in [0-9]+\\.[0-9]s")))
        << result.line;
    EXPECT_TRUE(probeMedia(mp4).video.has_value());

    // Capital letters in the extension still make a GIF; no extension makes MPEG-4.
    const auto gif = folder.path() / "OUT.GIF";
    EXPECT_TRUE(runExportMode(package, gif).succeeded);
    EXPECT_EQ(inspectGif(gif).loopCount, 0);
    const auto plain = folder.path() / "noextension";
    const auto plainResult = runExportMode(package, plain);
    EXPECT_TRUE(plainResult.succeeded);
    EXPECT_TRUE(plainResult.warnings.empty());
    EXPECT_EQ(probeMedia(plain).video->codecName, "h264");
    // A name of another container still gets MPEG-4, and a line that says so.
    const auto mov = folder.path() / "out.MOV";
    const auto movResult = runExportMode(package, mov);
    EXPECT_TRUE(movResult.succeeded);
    EXPECT_EQ(movResult.warnings,
              (std::vector<std::string>{"EXPORT_WARNING " + mov.string() +
                                        " holds MPEG-4 video, as every export does whose name does not end in .gif."}));
    EXPECT_EQ(probeMedia(mov).video->codecName, "h264");
}

TEST(ExportMode, FailuresPrintOneErrorLine) {
    testing::TempFolder folder;
    const auto missing = runExportMode(folder.path() / "none.qmproj", folder.path() / "out.mp4");
    EXPECT_FALSE(missing.succeeded);
    EXPECT_EQ(missing.line.rfind("EXPORT_ERROR ", 0), 0u) << missing.line;
}

TEST(ExportMode, AnUnwritableTargetPrintsOneErrorLine) {
    QM_REQUIRE_GPU();
    testing::TempFolder folder;
    const auto package = testing::copyOfFixture(folder.path());
    const auto unwritable = runExportMode(package, folder.path() / "no" / "such" / "folder" / "out.mp4");
    EXPECT_FALSE(unwritable.succeeded);
    EXPECT_EQ(unwritable.line.rfind("EXPORT_ERROR Export failed: ", 0), 0u) << unwritable.line;
    EXPECT_EQ(unwritable.line.find('\n'), std::string::npos);
}

}  // namespace
}  // namespace qm
