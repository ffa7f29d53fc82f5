#include "app/shell/command_line.hpp"

#include <algorithm>
#include <string_view>

namespace qm {

namespace {

struct OptionHelp {
    std::string_view name;
    std::string_view values;  // as shown in the help; empty: the option takes none
    int valueCount;           // values read after the option (-1: one optional value)
    std::string_view meaning;
};

// Modes first, in the order they are tested, then the switches that change a normal start.
constexpr OptionHelp modes[] = {
    {"--auto-record", "SECONDS [--target display|window|area]", 1,
     "record one take unattended for SECONDS and print its project"},
    {"--export", "PACKAGE OUTPUT", 2, "export a project to a video or GIF file"},
    {"--ai-zooms", "PACKAGE", 1, "plan zooms for a project with the AI service"},
    {"--check-ai", "", 0, "check that the AI service answers"},
    {"--ai-chapters", "PACKAGE", 1, "write chapters for a project with the AI service"},
    {"--render-ui", "FOLDER", 1, "draw the program's windows into PNG files in FOLDER"},
    {"--check-mic", "[--with-camera [WIDTH]] [--no-mic]", 0, "record from the microphone and report its level"},
    {"--check-device", "[--own-only] [--mic NAME|none]", 0, "list connected devices and record one"},
    {"--check-camera", "[--formats]", 0, "list the cameras (and with --formats their formats)"},
    {"--check-own-capture", "FOLDER", 1, "check that the program's own windows stay out of recordings"},
    {"--show-picker", "", 0, "show the recording picker"},
    {"--demo", "", 0, "open the sample project"},
    {"--open", "PACKAGE", 1, "open a project (a PACKAGE.qmproj given alone does the same)"},
};

constexpr OptionHelp switches[] = {
    {"--background", "", 0, "open projects behind other windows, without taking the focus"},
    {"--capturable-ui", "", 0, "let other screen-capture tools see the recording controls"},
    {"--target", "NAME", 1, ""},
    {"--with-camera", "", -1, ""},
    {"--no-mic", "", 0, ""},
    {"--own-only", "", 0, ""},
    {"--mic", "NAME", 1, ""},
    {"--formats", "", 0, ""},
    {"--tab", "NAME", 1, "open the editor's inspector on this tab"},
    {"--sheet", "NAME", 1, "open the editor with this sheet"},
    {"--seek", "SECONDS", 1, "open the editor at this time"},
    {"--select-zoom", "INDEX", 1, "open the editor with this zoom selected"},
    {"--select-callout", "", 0, "open the editor with the first callout selected"},
    {"--seed-features", "", 0, "fill a new project with one of each feature"},
    {"--help", "", 0, "print this help and exit"},
    {"--version", "", 0, "print the version and exit"},
};

const OptionHelp* findOption(std::string_view name) {
    for (const OptionHelp& option : modes)
        if (option.name == name) return &option;
    for (const OptionHelp& option : switches)
        if (option.name == name) return &option;
    return nullptr;
}

void appendLine(std::string& text, const OptionHelp& option) {
    std::string head = "  " + std::string(option.name);
    if (!option.values.empty()) head += " " + std::string(option.values);
    text += head;
    if (head.size() < 44) text += std::string(44 - head.size(), ' ');
    else text += "\n" + std::string(44, ' ');
    text += std::string(option.meaning) + "\n";
}

}  // namespace

std::string commandLineHelp() {
    std::string text =
        "Usage: quillmere [OPTION]... [PACKAGE.qmproj]...\n"
        "Records the screen and edits the recordings. Started without a mode, it shows the\n"
        "recording picker (or opens the given projects) and keeps running until Quit.\n"
        "\nModes (the first one given runs; each prints its outcome and exits):\n";
    for (const OptionHelp& option : modes) appendLine(text, option);
    text += "\nOptions:\n";
    for (const OptionHelp& option : switches)
        if (!option.meaning.empty()) appendLine(text, option);
    text += "\nThe toolkit's own single-dash options (-platform, -display...) are accepted too.\n";
    return text;
}

std::optional<CommandLineReply> commandLineReply(const std::vector<std::string>& arguments) {
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h") return CommandLineReply{commandLineHelp(), false, 0};
        if (argument == "--version") return CommandLineReply{"quillmere " QM_VERSION "\n", false, 0};
        if (argument == "--") break;  // what follows are paths
        if (argument.rfind("--", 0) != 0) continue;
        const OptionHelp* option = findOption(argument);
        if (!option) {
            return CommandLineReply{"quillmere: unknown option '" + argument +
                                        "'\nTry 'quillmere --help' for the list of modes and options.\n",
                                    true, 2};
        }
        if (option->valueCount > 0) {
            i += static_cast<std::size_t>(option->valueCount);
        } else if (option->valueCount < 0 && i + 1 < arguments.size() && arguments[i + 1].rfind("--", 0) != 0) {
            ++i;
        }
    }
    return std::nullopt;
}

}  // namespace qm
