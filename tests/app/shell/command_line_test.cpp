#include "app/shell/command_line.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/programs.hpp"
#include "support/export_test_support.hpp"

namespace qm {
namespace {

// What a program printed first (standard output and error together) and its exit status, run
// as a person runs it from a terminal: no display to open a window on.
struct Ran {
    int status = -1;
    std::string firstLine;
};

std::string quoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

Ran run(const std::string& program, const std::vector<std::string>& arguments, const std::filesystem::path& folder) {
    // The timeout only ends a program that would otherwise hang the suite: the resident
    // program, started by mistake, never returns.
    std::string command = "cd " + quoted(folder.string()) +
                          " && timeout 60 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " +
                          quoted(std::string(QM_BIN_DIR) + "/" + program);
    for (const std::string& argument : arguments) command += " " + quoted(argument);
    const std::filesystem::path output = folder / "output.txt";
    command += " >" + quoted(output.string()) + " 2>&1 </dev/null";
    const int status = std::system(command.c_str());
    Ran ran;
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(output);
    std::getline(in, ran.firstLine);
    return ran;
}

struct ProgramCase {
    const char* program;
    std::vector<std::string> arguments;
    int status;
    std::string firstLine;  // a line ending in "..." is compared up to there
};

// Every program of the suite, with command lines it cannot use: one line on standard error,
// status 2, and nothing started; a usable line that fails early says so with status 1.
TEST(CommandLine, EveryProgramAnswersWithOneLineAndTheRightStatus) {
    testing::TempFolder folder;
    const std::filesystem::path fixture = testing::copyOfFixture(folder.path());
    // The same project without a click or a key: a guide of no steps.
    const std::filesystem::path stepless = folder.path() / "stepless.qmproj";
    std::filesystem::copy(fixture, stepless, std::filesystem::copy_options::recursive);
    const ProjectPackage steplessPackage(stepless);
    std::filesystem::remove(steplessPackage.cursorLogURL());
    std::filesystem::remove(steplessPackage.keyLogURL());
    const std::string p = fixture.string();
    const std::string q = " see 'quillmere --help'";

    const std::vector<ProgramCase> cases = {
        {"quillmere", {"--export", "S.qmproj"}, 2, "quillmere: --export needs OUTPUT after PACKAGE;" + q},
        {"quillmere", {"--export"}, 2, "quillmere: --export needs PACKAGE;" + q},
        {"quillmere", {"--render-ui"}, 2, "quillmere: --render-ui needs FOLDER;" + q},
        {"quillmere", {"--open"}, 2, "quillmere: --open needs PACKAGE;" + q},
        {"quillmere", {"--check-own-capture"}, 2, "quillmere: --check-own-capture needs FOLDER;" + q},
        {"quillmere", {"-v"}, 2, "quillmere: unknown option '-v';" + q},
        {"quillmere", {"-V"}, 2, "quillmere: unknown option '-V';" + q},
        {"quillmere", {"--frobnicate=1"}, 2, "quillmere: unknown option '--frobnicate';" + q},
        {"quillmere", {"--show-picker", "--colour", "red"}, 2, "quillmere: unknown option '--colour';" + q},
        {"quillmere", {"--auto-record", "abc"}, 2,
         "quillmere: --auto-record wants a number of seconds above 0, not 'abc';" + q},
        {"quillmere", {"--auto-record", "-0.5"}, 2,
         "quillmere: --auto-record wants a number of seconds above 0, not '-0.5';" + q},
        {"quillmere", {"--auto-record", "2", "--target", "window"}, 2,
         "quillmere: --target wants display or area, not 'window';" + q},
        {"quillmere", {"--target", "area"}, 2, "quillmere: --target goes with --auto-record;" + q},
        {"quillmere", {"--open", "a.qmproj", "--seek", "abc"}, 2,
         "quillmere: --seek wants a time in seconds from 0, not 'abc';" + q},
        {"quillmere", {"--demo", "--sheet", "bogus"}, 2,
         "quillmere: --sheet wants tighten, redact, retake, guide or export, not 'bogus';" + q},
        {"quillmere", {"--demo", "--tab", "bogus"}, 2, "quillmere: --tab wants background, ..."},
        {"quillmere", {"--check-camera", "--seek", "2"}, 2, "quillmere: --seek does nothing with --check-camera;" + q},
        {"quillmere", {"--export", "S.qmproj", "o.mp4", "extra"}, 2, "quillmere: unexpected argument 'extra';" + q},
        {"quillmere", {"--demo", "--export", "S.qmproj", "o.mp4"}, 2,
         "quillmere: --export and --demo are two modes, give one;" + q},
        {"quillmere", {"notes.txt"}, 2, "quillmere: PACKAGE.qmproj wants a project package (a folder whose ..."},
        {"quillmere", {"--open", "line\nbreak.qmproj", "x"}, 2, "quillmere: PACKAGE.qmproj wants a project ..."},
        {"quillmere", {"--render-ui", "/proc/self/none/ui"}, 1,
         "quillmere: --render-ui: the folder /proc/self/none/ui could not be made: ..."},
        {"quillmere", {"--help"}, 0, "Usage: quillmere [OPTION]... [PACKAGE.qmproj]..."},
        {"quillmere", {"--demo", "-h"}, 0, "Usage: quillmere [OPTION]... [PACKAGE.qmproj]..."},
        {"quillmere", {"--version"}, 0, "quillmere " + cli::quillmereProgram().version},

        {"qm-sample", {}, 2, "qm-sample: missing PATH; see 'qm-sample --help'"},
        {"qm-sample", {"--fps", "abc", "x.qmproj"}, 2,
         "qm-sample: --fps wants a whole number of frames per second from 1 to 240, not 'abc'; see 'qm-sample --help'"},
        {"qm-sample", {"--size", "640x", "x.qmproj"}, 2, "qm-sample: --size wants an even size such as 1280x800, ..."},
        {"qm-sample", {"x.qmproj", "y.qmproj"}, 2, "qm-sample: unexpected argument 'y.qmproj'; see 'qm-sample --help'"},
        {"qm-sample", {"-x", "x.qmproj"}, 2, "qm-sample: unknown option '-x'; see 'qm-sample --help'"},
        {"qm-sample", {"--help"}, 0, "Usage: qm-sample [OPTION]... PATH"},

        {"qm-guide", {}, 2, "qm-guide: missing PACKAGE; see 'qm-guide --help'"},
        {"qm-guide", {p, "doc", "out.doc"}, 2,
         "qm-guide: FORMAT wants markdown, html or pdf, not 'doc'; see 'qm-guide --help'"},
        {"qm-guide", {p, "pdf", "a.pdf", "b.pdf"}, 2, "qm-guide: unexpected argument 'b.pdf'; see 'qm-guide --help'"},
        {"qm-guide", {stepless.string(), "html", "guide.html"}, 1, "GUIDE_ERROR The project has no steps ..."},
        {"qm-guide", {"--version"}, 0, "qm-guide " + cli::guideProgram().version},

        {"qm-frame", {p, "abc", "f.png"}, 2, "qm-frame: TIME wants a time in seconds from 0, not 'abc'; see 'qm-frame --help'"},
        {"qm-frame", {p, "1", "f.png", "1"}, 2,
         "qm-frame: WIDTH wants a width in pixels from 2 to 8192, not '1'; see 'qm-frame --help'"},
        {"qm-frame", {p, "1"}, 2, "qm-frame: missing OUT.png; see 'qm-frame --help'"},
        {"qm-frame", {p, "99", "f.png"}, 1, "qm-frame: The time 99.000 s is past the end of the project (2.000 s)..."},

        {"qm-record", {}, 2, "qm-record: missing FOLDER; see 'qm-record --help'"},
        {"qm-record", {"."}, 2, "qm-record: give one of --display, --window or --area; see 'qm-record --help'"},
        {"qm-record", {"--display", "0", "--window", "1", "."}, 2, "qm-record: give one of --display, ..."},
        {"qm-record", {"--display", "x", "."}, 2, "qm-record: --display wants a number, not 'x'; see 'qm-record --help'"},
        {"qm-record", {"--display", "0", "--seconds", "0", "."}, 2,
         "qm-record: --seconds wants a number of seconds above 0, not '0'; see 'qm-record --help'"},
        {"qm-record", {"--display", "0", "--keys", "--shortcuts", "."}, 2,
         "qm-record: --keys and --shortcuts exclude each other; see 'qm-record --help'"},
        {"qm-record", {"--display", "0", "--system-audio", "all", "--system-audio", "mpv", "."}, 2,
         "qm-record: --system-audio all is given alone; see 'qm-record --help'"},
        {"qm-record", {"--display", "0", "missing/take"}, 1, "qm-record: the folder missing/take does not exist ..."},
    };
    for (const ProgramCase& c : cases) {
        std::string shown = c.program;
        for (const std::string& a : c.arguments) shown += " " + a;
        const Ran ran = run(c.program, c.arguments, folder.path());
        EXPECT_EQ(ran.status, c.status) << shown << "\n" << ran.firstLine;
        if (c.firstLine.ends_with("...")) {
            const std::string head = c.firstLine.substr(0, c.firstLine.size() - 3);
            EXPECT_EQ(ran.firstLine.substr(0, head.size()), head) << shown;
        } else {
            EXPECT_EQ(ran.firstLine, c.firstLine) << shown;
        }
    }
    // Nothing was made where the take would have gone, nor beside the frame refused.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "missing"));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "f.png"));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "guide.html"));
}

// The error for a command line that cannot be used is one line, however the value looks.
TEST(CommandLine, TheErrorIsOneLineThatNamesTheHelp) {
    const auto reply = commandLineReply({"quillmere", "--seek", "1\n2", "--open", "a.qmproj"});
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 2);
    EXPECT_TRUE(reply->toStandardError);
    EXPECT_EQ(reply->text, "quillmere: --seek wants a time in seconds from 0, not '1\\n2'; see 'quillmere --help'\n");
    // Lines that start the program are no reply at all.
    for (const std::vector<std::string>& starts :
         {std::vector<std::string>{"quillmere"}, {"quillmere", "/tmp/a.qmproj"}, {"quillmere", "-platform", "offscreen"},
          {"quillmere", "--", "--literal.qmproj"}, {"quillmere", "--open", "x.qmproj", "--seek", "2.5", "--tab", "audio"},
          {"quillmere", "--check-mic", "--with-camera", "--no-mic"}, {"quillmere", "--check-mic", "--with-camera=800"}})
        EXPECT_FALSE(commandLineReply(starts)) << starts.back();
}

TEST(CommandLine, TheHelpNamesEveryModeAndOptionTheProgramReads) {
    const std::string help = commandLineHelp();
    for (const char* name : {"--auto-record", "--target", "--export", "--ai-zooms", "--check-ai", "--ai-chapters",
                             "--render-ui", "--check-mic", "--with-camera", "--no-mic", "--check-device", "--own-only",
                             "--mic", "--check-camera", "--formats", "--check-own-capture", "--show-picker", "--demo",
                             "--open", "--projects", "--background", "--capturable-ui", "--tab", "--sheet", "--seek",
                             "--select-zoom", "--select-callout", "--seed-features", "--help", "--version"})
        EXPECT_NE(help.find(name), std::string::npos) << name;
    EXPECT_EQ(help.rfind("Usage: quillmere", 0), 0u);
    // It promises only what the modes do here.
    EXPECT_EQ(help.find("record one"), std::string::npos);
    EXPECT_EQ(help.find("display|window|area"), std::string::npos);
}

// The manual page and the completion come from the same table as the help.
TEST(CommandLine, TheManualAndTheCompletionFollowTheTable) {
    for (const cli::ProgramOptions* program : cli::allPrograms()) {
        const std::string page = cli::manualPage(*program, "2026-01-01");
        const std::string completion = cli::bashCompletion(*program);
        EXPECT_EQ(page.rfind(".TH ", 0), 0u) << program->name;
        for (const cli::Option& option : program->options) {
            if (option.hidden) continue;
            std::string roff = "\\-\\-";
            for (const char c : option.name) roff += c == '-' ? std::string("\\-") : std::string(1, c);
            EXPECT_NE(page.find(roff), std::string::npos) << program->name << " " << option.name;
            EXPECT_NE(completion.find("--" + option.name), std::string::npos) << program->name << " " << option.name;
        }
    }
}

}  // namespace
}  // namespace qm
