// The accessibility bus found as the desktop publishes it: the real launcher on a private
// session bus (its socket's name is the launcher's business). Runs under
// scripts/with-services.sh --a11y, and once more with --dbus alone, where no launcher runs.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdlib>
#include <string>

#include "app/controls/permission_requests.hpp"
#include "app/settings/onboarding_checklist.hpp"

namespace qm {
namespace {

TEST(AccessibilityBus, TheFirstRunWindowAndSettingsSeeTheLauncherOnlyWhenItRuns) {
    // with-services tells whether it started the launcher; the program may not read that.
    const bool launched = std::getenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON") != nullptr;
    unsetenv("AT_SPI_BUS_ADDRESS");
    const PermissionProbes probes = PermissionProbes::system();
    EXPECT_EQ(probes.accessibilityBus(), launched);
    // The first-run window's Accessibility row (Settings reads the same probe).
    OnboardingProbes onboarding;
    onboarding.permissions = probes;
    onboarding.cameraPresent = [] { return false; };
    bool found = false;
    for (const OnboardingRow& row : OnboardingChecklist(onboarding).rows())
        if (row.symbol == OnboardingRow::Symbol::keyboard) {
            found = true;
            EXPECT_EQ(row.available, launched) << row.missing;
        }
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace qm

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
