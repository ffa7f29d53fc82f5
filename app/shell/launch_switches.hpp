#pragma once
// Switches on the command line that change how the program behaves without starting one of
// its command-line modes, and whether this run is an automation run at all. The switches are
// the program's command-line reader's: a command line it cannot use has none.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.hpp"

namespace qm {

class LaunchSwitches {
public:
    // Index 0 of `arguments` is the program path.
    explicit LaunchSwitches(std::vector<std::string> arguments);
    // The switches another launch handed over (its view switches, without a program path).
    static LaunchSwitches handedOver(const std::vector<std::string>& switches);

    // The switches of this process, from the arguments given to setProcessArguments (empty
    // until then). Set once at start, before any other thread reads them.
    static const LaunchSwitches& current();
    static void setProcessArguments(std::vector<std::string> arguments);

    // The automation switches, in the order they are tested.
    static const std::vector<std::string_view>& automationSwitches();

    // True when the option `name` ("--formats") is given.
    bool has(std::string_view name) const;
    // The value of the option `name`; none when it is absent or has none.
    std::optional<std::string> valueAfter(std::string_view name) const;

    bool capturableUI() const { return has("--capturable-ui"); }
    bool background() const { return has("--background"); }
    // Any automation switch present: the launch then offers no recovery.
    bool isAutomationRun() const;
    std::optional<std::string> selectZoom() const { return valueAfter("--select-zoom"); }
    std::optional<std::string> tab() const { return valueAfter("--tab"); }
    std::optional<std::string> sheet() const { return valueAfter("--sheet"); }
    // The value of "--seek", a number in the C locale's form.
    std::optional<double> seek() const;
    bool seedFeatures() const { return has("--seed-features"); }
    bool selectCallout() const { return has("--select-callout"); }

    const std::vector<std::string>& arguments() const { return arguments_; }

    // The switches that only choose what an editor window shows (--tab, --sheet, --seek with
    // their values, --select-callout), in that order: what a later launch hands to the running
    // program for the projects it opens. Switches that change a project are left out, and so
    // is a value that holds a line break.
    std::vector<std::string> viewSwitches() const;

private:
    std::vector<std::string> arguments_;
    std::optional<cli::CommandLine> line_;
};

}  // namespace qm
