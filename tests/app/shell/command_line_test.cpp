#include "app/shell/command_line.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace qm {
namespace {

struct ReplyCase {
    std::vector<std::string> arguments;
    int status;  // -1: no reply, the program starts
    bool toStandardError;
};

TEST(CommandLine, AnswersHelpVersionAndUnknownOptionsAndLetsEverythingElseStart) {
    const ReplyCase cases[] = {
        {{"quillmere"}, -1, false},
        {{"quillmere", "--help"}, 0, false},
        {{"quillmere", "-h"}, 0, false},
        {{"quillmere", "--show-picker", "--help"}, 0, false},
        {{"quillmere", "--version"}, 0, false},
        {{"quillmere", "--frobnicate"}, 2, true},
        {{"quillmere", "--show-picker", "--colour", "red"}, 2, true},
        {{"quillmere", "--show-picker"}, -1, false},
        {{"quillmere", "/tmp/a.qmproj"}, -1, false},
        {{"quillmere", "--open", "/tmp/--odd.qmproj"}, -1, false},
        {{"quillmere", "--auto-record", "-0.5", "--target", "area"}, -1, false},
        {{"quillmere", "--export", "--a.qmproj", "--out.mp4"}, -1, false},
        {{"quillmere", "--check-mic", "--with-camera", "1280", "--no-mic"}, -1, false},
        {{"quillmere", "--check-mic", "--with-camera", "--no-mic"}, -1, false},
        {{"quillmere", "--open", "x.qmproj", "--seek", "2.5", "--tab", "zoom"}, -1, false},
        {{"quillmere", "-platform", "offscreen"}, -1, false},
        {{"quillmere", "--", "--literal.qmproj"}, -1, false},
    };
    for (const ReplyCase& c : cases) {
        std::string shown;
        for (const std::string& a : c.arguments) shown += a + " ";
        const auto reply = commandLineReply(c.arguments);
        if (c.status < 0) {
            EXPECT_FALSE(reply) << shown;
            continue;
        }
        ASSERT_TRUE(reply) << shown;
        EXPECT_EQ(reply->status, c.status) << shown;
        EXPECT_EQ(reply->toStandardError, c.toStandardError) << shown;
    }
}

TEST(CommandLine, TheErrorIsShortAndNamesTheOptionAndTheHelp) {
    const auto reply = commandLineReply({"quillmere", "--frobnicate"});
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->text,
              "quillmere: unknown option '--frobnicate'\nTry 'quillmere --help' for the list of modes and options.\n");
    const auto version = commandLineReply({"quillmere", "--version"});
    ASSERT_TRUE(version);
    EXPECT_EQ(version->text.rfind("quillmere ", 0), 0u);
    EXPECT_EQ(version->text.back(), '\n');
}

TEST(CommandLine, TheHelpNamesEveryModeAndOptionTheProgramReads) {
    const std::string help = commandLineHelp();
    for (const char* name : {"--auto-record", "--target", "--export", "--ai-zooms", "--check-ai", "--ai-chapters",
                             "--render-ui", "--check-mic", "--with-camera", "--no-mic", "--check-device", "--own-only",
                             "--mic", "--check-camera", "--formats", "--check-own-capture", "--show-picker", "--demo",
                             "--open", "--background", "--capturable-ui", "--tab", "--sheet", "--seek",
                             "--select-zoom", "--select-callout", "--seed-features", "--help", "--version"})
        EXPECT_NE(help.find(name), std::string::npos) << name;
    EXPECT_EQ(help.rfind("Usage: quillmere", 0), 0u);
}

// The real program, as a person runs it from a terminal: it answers and exits at once, with no
// display to open a window on and no resident program started.
TEST(CommandLine, TheProgramAnswersWithoutStarting) {
    const std::string program = std::string(QM_BIN_DIR) + "/quillmere";
    const auto run = [&](const std::string& args) {
        return std::system(("timeout 120 env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen '" + program + "' " + args +
                            " >/dev/null 2>&1")
                               .c_str());
    };
    EXPECT_EQ(WEXITSTATUS(run("--help")), 0);
    EXPECT_EQ(WEXITSTATUS(run("--version")), 0);
    EXPECT_EQ(WEXITSTATUS(run("--no-such-option")), 2);
}

}  // namespace
}  // namespace qm
