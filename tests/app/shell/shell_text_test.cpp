#include <gtest/gtest.h>

#include <clocale>

#include "app/look/theme.hpp"
#include "app/look/time_format.hpp"
#include "app/shell/console_line.hpp"
#include "app/shell/launch_switches.hpp"

namespace qm {
namespace {

TEST(FormatTimeTest, Table) {
    struct Case {
        double seconds;
        bool hundredths;
        const char* text;
    };
    for (const Case& c : {Case{0, false, "0:00"}, Case{-3, false, "0:00"}, Case{-3, true, "0:00.00"},
                          Case{59.999, false, "0:59"}, Case{59.999, true, "1:00.00"}, Case{0.29, true, "0:00.29"},
                          Case{7.1, true, "0:07.10"}, Case{2.05, true, "0:02.05"}, Case{4.05, true, "0:04.05"},
                          Case{7.1, false, "0:07"}, Case{3599.996, true, "1:00:00.00"},
                          Case{600, false, "10:00"}, Case{3599, false, "59:59"}, Case{3600, false, "1:00:00"},
                          Case{3725.5, true, "1:02:05.50"}, Case{36000, false, "10:00:00"},
                          Case{std::nan(""), true, "0:00.00"}, Case{-INFINITY, false, "0:00"}}) {
        EXPECT_EQ(formatTime(c.seconds, c.hundredths), c.text) << c.seconds;
    }
    // Values beyond any recording stay readable instead of overflowing.
    EXPECT_EQ(formatTime(INFINITY), formatTime(1e300));
    EXPECT_EQ(formatTime(1e300).substr(0, 9), "277777777");
}

TEST(FormatDurationTest, TenthsUnderASecondThenTheClock) {
    struct Case {
        double seconds;
        const char* text;
    };
    for (const Case& c : {Case{0.78, "0.8 s"}, Case{0.1, "0.1 s"}, Case{0.04, "under 0.1 s"}, Case{-1, "0 s"}, Case{0, "0 s"},
                          Case{0.96, "0:01"}, Case{12.4, "0:12"}, Case{65, "1:05"}}) {
        EXPECT_EQ(formatDuration(c.seconds), c.text) << c.seconds;
    }
}

TEST(ThemeTest, TheTwoControlColoursDiffer) {
    EXPECT_EQ(Theme::control.name(), "#292a2f");
    EXPECT_EQ(Theme::nsControl.name(), "#2b2f36");
    EXPECT_EQ(Theme::accent.name(), "#3ddc97");
    EXPECT_NEAR(Theme::hairline.alphaF(), 0.07, 0.002);
}

TEST(LaunchSwitchesTest, ValuesFlagsAndNumbersOfACommandLineThatCanBeUsed) {
    const LaunchSwitches switches({"quillmere", "--open", "a.qmproj", "--tab", "audio", "--sheet=export"});
    EXPECT_EQ(switches.tab(), "audio");
    EXPECT_EQ(switches.sheet(), "export");
    EXPECT_FALSE(switches.seek());
    // A command line that cannot be used has no switches at all.
    EXPECT_FALSE(LaunchSwitches({"quillmere", "--tab"}).tab());
    EXPECT_FALSE(LaunchSwitches({"quillmere", "--tab", "--sheet", "export"}).sheet());
    EXPECT_FALSE(LaunchSwitches({"q", "--tab", "audio", "--tab", "camera"}).tab());

    struct SeekCase {
        std::vector<std::string> arguments;
        std::optional<double> value;
    };
    for (const SeekCase& c : {SeekCase{{"q", "--seek", "12.5"}, 12.5}, SeekCase{{"q", "--seek", "12s"}, std::nullopt},
                              SeekCase{{"q", "--seek", " 12"}, std::nullopt}, SeekCase{{"q", "--seek"}, std::nullopt},
                              SeekCase{{"q", "--seek", ""}, std::nullopt}, SeekCase{{"q", "--seek", "1e2"}, 100.0},
                              SeekCase{{"q", "--seek", "-1"}, std::nullopt}}) {
        EXPECT_EQ(LaunchSwitches(c.arguments).seek(), c.value) << c.arguments.back();
    }
    // The C locale's decimal point whatever the user's locale.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        EXPECT_EQ(LaunchSwitches({"q", "--seek", "2.25"}).seek(), 2.25);
        EXPECT_EQ(consoleNumber(2.5, 2), "2.50");
        std::setlocale(LC_NUMERIC, "C");
    }
}

TEST(LaunchSwitchesTest, AutomationRuns) {
    EXPECT_TRUE(LaunchSwitches({"q", "--background"}).isAutomationRun());
    EXPECT_TRUE(LaunchSwitches({"q", "--background"}).background());
    EXPECT_TRUE(LaunchSwitches({"q", "--check-ai"}).isAutomationRun());
    EXPECT_TRUE(LaunchSwitches({"q", "--export", "a.qmproj", "b.gif"}).isAutomationRun());
    EXPECT_FALSE(LaunchSwitches({"q", "--show-picker"}).isAutomationRun());
    EXPECT_FALSE(LaunchSwitches({"q", "--projects"}).isAutomationRun());
    EXPECT_FALSE(LaunchSwitches({"q", "--open", "x.qmproj"}).isAutomationRun());
    EXPECT_FALSE(LaunchSwitches({"q", "--capturable-ui=1"}).capturableUI());
    EXPECT_TRUE(LaunchSwitches({"q", "--capturable-ui"}).capturableUI());
    EXPECT_FALSE(LaunchSwitches({"q", "--EXPORT"}).isAutomationRun());
    EXPECT_EQ(LaunchSwitches::automationSwitches().size(), 11u);
}

}  // namespace
}  // namespace qm
