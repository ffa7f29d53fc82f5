// "Clicks and keys on Wayland" without a display: what the row says for each state of the
// account, polkit and the stored consent, what its button does, and where the checklist
// shows it.
#include <gtest/gtest.h>

#include "app/settings/onboarding_checklist.hpp"
#include "app/settings/wayland_input_consent.hpp"

namespace qm {
namespace {

struct Account {
    bool readsDevices = false;
    bool polkit = false;
    bool allowed = false;
    bool joinedBeforeLogin = false;
};

WaylandInputConsent::Services servicesFor(Account& account, std::optional<std::string> polkitAnswer = std::nullopt) {
    WaylandInputConsent::Services services;
    services.probes.accountReadsDevices = [&account] { return account.readsDevices; };
    services.probes.polkitAvailable = [&account] { return account.polkit; };
    services.probes.groupJoinedBeforeLogin = [&account] { return account.joinedBeforeLogin; };
    services.allowed = [&account] { return account.allowed; };
    services.setAllowed = [&account](bool on) { account.allowed = on; };
    services.askPolkit = [polkitAnswer] { return polkitAnswer; };
    return services;
}

TEST(WaylandInputConsent, WhatTheRowSaysForEachState) {
    struct Case {
        const char* name;
        Account account;
        InputAccess access;
        bool available;
        const char* action;
        const char* says;
    };
    const Case cases[] = {
        {"in the input group", {true, true, false, false}, InputAccess::readable, true, "", "may read the keyboards"},
        {"in the group, polkit allowed too", {true, true, true, false}, InputAccess::readable, true, "", "may read"},
        {"allowed through polkit", {false, true, true, false}, InputAccess::throughPolkit, true, "Stop", "polkit"},
        {"not yet allowed", {false, true, false, false}, InputAccess::askable, false, "Allow\u2026", "Allow it through polkit"},
        {"no polkit", {false, false, false, false}, InputAccess::unavailable, false, "", "usermod -aG input"},
        {"allowed once, polkit gone since", {false, false, true, false}, InputAccess::unavailable, false, "", "\"input\" group"},
        {"joined the group, not logged in again", {false, false, false, true}, InputAccess::unavailable, false, "",
         "log out and in again"},
        {"joined, polkit there", {false, true, false, true}, InputAccess::askable, false, "Allow\u2026", "log out and in"},
    };
    for (const auto& c : cases) {
        Account account = c.account;
        const WaylandInputConsent consent(servicesFor(account));
        const auto state = consent.state();
        EXPECT_EQ(state.access, c.access) << c.name;
        EXPECT_EQ(state.available, c.available) << c.name;
        EXPECT_EQ(state.action, c.action) << c.name;
        EXPECT_NE(state.status.find(c.says), std::string::npos) << c.name << ": " << state.status;
    }
}

TEST(WaylandInputConsent, TheButtonAsksOnceAndCanBeTakenBack) {
    Account account{false, true, false, false};
    WaylandInputConsent consent(servicesFor(account));
    EXPECT_EQ(consent.ask(), std::nullopt);
    consent.allow();
    EXPECT_TRUE(account.allowed);
    EXPECT_EQ(consent.state().access, InputAccess::throughPolkit);
    consent.withdraw();
    EXPECT_FALSE(account.allowed);
    EXPECT_EQ(consent.state().access, InputAccess::askable);
    // A refusal keeps nothing and says why.
    const std::string refusal = "Reading clicks and keys was not allowed: the password was not given.";
    WaylandInputConsent refused(servicesFor(account, refusal));
    EXPECT_EQ(refused.ask(), refusal);
    EXPECT_FALSE(account.allowed);
}

TEST(WaylandInputConsent, TheChecklistShowsItOnWaylandOnly) {
    Account account{false, true, false, false};
    for (const bool wayland : {false, true}) {
        OnboardingProbes probes;
        probes.permissions.xSession = [] { return true; };
        probes.wayland = [wayland] { return wayland; };
        probes.waylandInput = std::make_shared<WaylandInputConsent>(servicesFor(account));
        const OnboardingChecklist checklist(probes);
        const auto rows = checklist.rows();
        ASSERT_EQ(rows.size(), wayland ? 5u : 4u);
        if (!wayland) continue;
        const OnboardingRow& row = rows.back();
        EXPECT_EQ(row.symbol, OnboardingRow::Symbol::pointer);
        EXPECT_EQ(row.title, "Clicks and keys on Wayland");
        EXPECT_FALSE(row.available);
        EXPECT_EQ(row.action, "Allow\u2026");
        EXPECT_NE(row.missing.find("polkit"), std::string::npos);
        // Optional: it never holds Continue back.
        EXPECT_TRUE(OnboardingChecklist::canContinue(rows));
        account.allowed = true;
        const OnboardingRow allowed = checklist.rows().back();
        EXPECT_TRUE(allowed.available);
        EXPECT_TRUE(allowed.missing.empty());
        EXPECT_TRUE(allowed.action.empty());
    }
}

}  // namespace
}  // namespace qm
