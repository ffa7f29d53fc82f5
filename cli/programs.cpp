#include "cli/programs.hpp"

#include "editor/editor_types.hpp"

#include <cstdio>
#include <filesystem>

namespace qm::cli {

namespace {

#ifndef QM_VERSION
#define QM_VERSION "1.0.0"
#endif

ValueKind package() {
    ValueKind kind = ValueKind::custom("a project package (a folder whose name ends in .qmproj)", [](const std::string& v) {
        const std::filesystem::path path(v);
        // A package's path may end in a slash; its folder's name carries the extension.
        const std::filesystem::path folder = path.has_filename() ? path : path.parent_path();
        return folder.extension() == ".qmproj" && folder.stem() != "";
    });
    kind.completion = ValueKind::Completion::folder;
    return kind;
}

ValueKind seconds() { return ValueKind::number("a number of seconds above 0", 0.0, std::nullopt, 1e9); }

// A mode reads no arguments of its own unless given `arguments`; `std::nullopt` leaves it the
// program's (the projects to open).
Option mode(std::string name, std::string valueName, std::optional<ValueKind> value, std::string meaning,
            std::optional<std::vector<Argument>> arguments = std::vector<Argument>{}) {
    Option option;
    option.name = std::move(name);
    option.valueName = std::move(valueName);
    option.value = std::move(value);
    option.meaning = std::move(meaning);
    option.isMode = true;
    option.arguments = std::move(arguments);
    return option;
}

Option option(std::string name, std::string valueName, std::optional<ValueKind> value, std::string meaning,
              std::vector<std::string> with = {}) {
    Option option;
    option.name = std::move(name);
    option.valueName = std::move(valueName);
    option.value = std::move(value);
    option.meaning = std::move(meaning);
    option.with = std::move(with);
    return option;
}

// A program's table with its name, one-line summary, synopsis and description.
ProgramOptions program(std::string name, std::string summary, std::string synopsis, std::vector<std::string> description) {
    ProgramOptions p;
    p.name = std::move(name);
    p.version = QM_VERSION;
    p.summary = std::move(summary);
    p.synopsis = std::move(synopsis);
    p.description = std::move(description);
    return p;
}

std::string typeWords(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : "|") + word;
    return text;
}

// The editor's start switches act on the first editor window the run opens.
const std::vector<std::string> editorModes{"", "open", "demo", "show-picker", "projects", "auto-record",
                                           "check-own-capture"};

ProgramOptions makeQuillmere() {
    ProgramOptions p = program(
        "quillmere", "record the screen and edit the recordings", "[OPTION]... [PACKAGE.qmproj]...",
        {"Records a display or an area of it with the camera, the microphone, the sound of other programs and logs "
         "of the clicks and keys, and edits the recording into a finished MP4 or GIF.",
         "Started without a mode, it shows the recording picker (or opens the given projects) and keeps running "
         "until Quit; a second start hands its projects to the program already running. A mode runs instead, "
         "prints its outcome on standard output and exits."});
    p.options = {
        mode("auto-record", "SECONDS", seconds(),
             "record the first screen (or with --target area a fixed 800x500 area of it) for SECONDS without a "
             "countdown, open the take in the editor and print AUTO_RECORD_PROJECT: with its package"),
        mode("export", "PACKAGE", package(),
             "export a project to OUTPUT: a GIF when OUTPUT ends in .gif, else MP4 data whatever the name; prints "
             "EXPORT_OK or EXPORT_ERROR",
             std::vector<Argument>{Argument{"OUTPUT", ValueKind::file("a file name"), "the file to write", false, false}}),
        mode("ai-zooms", "PACKAGE", package(),
             "ask the AI service (QUILLMERE_API_URL) for a zoom plan of a project and print it; the project is "
             "left as it is"),
        mode("check-ai", "", std::nullopt, "check that the AI service answers, on a fresh sample project"),
        mode("ai-chapters", "PACKAGE", package(),
             "ask the AI service for chapters of a project and print them; the project is left as it is"),
        mode("render-ui", "FOLDER", ValueKind::folder(),
             "draw the recording controls offscreen into PNG files in FOLDER (made when missing); exit status 1 "
             "when a file cannot be written"),
        mode("check-mic", "", std::nullopt,
             "record the selected microphone for a few seconds and report its buffers, their timing and the "
             "written sound"),
        mode("check-device", "", std::nullopt,
             "look for phones and tablets that record as a screen; Linux lists none, so it prints DEVICE_NONE"),
        mode("check-camera", "", std::nullopt,
             "list the cameras with the format and frame rate a recording would choose; nothing is started"),
        mode("check-own-capture", "FOLDER", ValueKind::folder(),
             "check on the real screen (X11) that the program's own windows appear in recordings only when the "
             "setting allows it, writing the captures into FOLDER"),
        mode("show-picker", "", std::nullopt, "show the recording picker and keep running", std::nullopt),
        mode("demo", "", std::nullopt, "open the sample project in the editor and keep running", std::nullopt),
        mode("open", "PACKAGE", package(), "open a project in the editor (a PACKAGE.qmproj given alone does the same)", std::nullopt),
        mode("projects", "", std::nullopt, "show the list of previous projects and keep running", std::nullopt),
        option("target", "display|area", ValueKind::oneOf({"display", "area"}),
               "what --auto-record records: the whole first screen (the default) or a fixed area",
               {"auto-record"}),
        option("with-camera", "WIDTH", ValueKind::wholeNumber("a width in pixels from 16 to 8192", 16, 8192),
               "also run the selected camera, WIDTH pixels wide (1920 unless given), and count its frames",
               {"check-mic"}),
        option("no-mic", "", std::nullopt, "prepare everything but never start the microphone", {"check-mic"}),
        option("own-only", "", std::nullopt, "only list each device's own microphones and cameras",
               {"check-device"}),
        option("mic", "NAME|none", ValueKind::text("a microphone's name or none"),
               "the microphone recorded with a device", {"check-device"}),
        option("formats", "", std::nullopt, "also list every format each camera offers", {"check-camera"}),
        option("background", "", std::nullopt, "open projects behind other windows, without taking the focus",
               {"", "open", "demo", "show-picker", "projects", "auto-record"}),
        option("capturable-ui", "", std::nullopt, "let other screen-capture programs see the recording controls"),
        option("verbose", "", std::nullopt,
               "also write the program's debug messages to standard error (QT_LOGGING_RULES chooses areas: "
               "quillmere.capture.debug=true)"),
        option("tab", typeWords(inspectorTabNames()), ValueKind::oneOf(inspectorTabNames()),
               "open the editor's inspector on this tab", editorModes),
        option("sheet", typeWords(sheetNames()), ValueKind::oneOf(sheetNames()), "open the editor with this sheet",
               editorModes),
        option("seek", "SECONDS", ValueKind::number("a time in seconds from 0", std::nullopt, 0.0, 1e9),
               "open the editor at this time", editorModes),
        option("select-zoom", "classic|lens", ValueKind::oneOf({"classic", "lens"}),
               "open the editor with the first zoom selected, in this style", editorModes),
        option("select-callout", "", std::nullopt, "open the editor with the first callout selected", editorModes),
        option("seed-features", "", std::nullopt, "fill the project with one of each feature (for screenshots)",
               editorModes),
    };
    for (Option& o : p.options)
        if (o.name == "with-camera") o.optionalValue = true;
    p.arguments = {Argument{"PACKAGE.qmproj", package(), "projects to open in the editor", true, true}};
    p.notes = {
        "Result lines name paths and messages with their control characters escaped (\\n, \\t, \\xHH, a backslash "
        "as \\\\), so a name cannot split or forge a line.",
        "The toolkit's own single-dash options (-platform NAME, -display NAME, -style NAME...) are accepted too."};
    return p;
}

ProgramOptions makeSample() {
    ProgramOptions p = program(
        "qm-sample", "write Quillmere's sample project package", "[OPTION]... PATH",
        {"Writes the built-in sample project package to PATH (a folder ending in .qmproj): a drawn "
         "screen recording with camera, microphone, system sound and keystrokes. An existing package "
         "there is replaced; anything else there is left alone and reported. Prints the package's "
         "path."});
    p.options = {
        option("duration", "SECONDS", ValueKind::number("a number of seconds from 0 to 3600", std::nullopt, 0.0, 3600.0),
               "the recording's length (14 s unless given)"),
        option("size", "WIDTHxHEIGHT",
               ValueKind::custom("an even size such as 1280x800", [](const std::string& v) {
                   int w = 0, h = 0;
                   char extra = 0;
                   return std::sscanf(v.c_str(), "%dx%d%c", &w, &h, &extra) == 2 && w >= 2 && h >= 2 && w <= 8192 &&
                          h <= 8192 && v.find_first_of(" +-") == std::string::npos;
               }),
               "the screen's size in pixels"),
        option("fps", "N", ValueKind::wholeNumber("a whole number of frames per second from 1 to 240", 1, 240),
               "the screen's frame rate"),
        option("no-camera", "", std::nullopt, "leave the camera out"),
        option("no-mic", "", std::nullopt, "leave the microphone out"),
        option("no-system-audio", "", std::nullopt, "leave the system sound out"),
        option("no-keystrokes", "", std::nullopt, "leave the key log out"),
    };
    p.arguments = {Argument{"PATH", package(), "the package to write", false, false}};
    return p;
}

ProgramOptions makeGuide() {
    ProgramOptions p = program(
        "qm-guide", "write the step-by-step guide of a Quillmere project", "PACKAGE FORMAT OUT",
        {"Writes the step-by-step guide of a project package, one step per click and shortcut, with a "
         "picture of each. Prints GUIDE_OK PATH (N steps) or GUIDE_ERROR and a reason; a project "
         "without a single step is an error."});
    p.arguments = {
        Argument{"PACKAGE", package(), "the project package", false, false},
        Argument{"FORMAT", ValueKind::oneOf({"markdown", "html", "pdf"}),
                 "markdown (a folder named OUT without its extension), html or pdf", false, false},
        Argument{"OUT", ValueKind::file(), "the file (or for markdown the folder) to write", false, false},
    };
    return p;
}

ProgramOptions makeFrame() {
    ProgramOptions p = program(
        "qm-frame", "draw one output frame of a Quillmere project into a PNG file", "PACKAGE TIME OUT.png [WIDTH]",
        {"Renders the output frame at TIME seconds of a project package as the export draws it and "
         "writes it to OUT.png. A time past the end of the project is refused."});
    p.arguments = {
        Argument{"PACKAGE", package(), "the project package", false, false},
        Argument{"TIME", ValueKind::number("a time in seconds from 0", std::nullopt, 0.0, 1e9),
                 "the time in the exported video, in seconds", false, false},
        Argument{"OUT.png", ValueKind::file(), "the picture to write", false, false},
        Argument{"WIDTH", ValueKind::wholeNumber("a width in pixels from 2 to 8192", 2, 8192),
                 "the canvas width in pixels (1280 unless given); the height follows the project's aspect", true,
                 false},
    };
    return p;
}

ProgramOptions makeRecord() {
    ProgramOptions p = program(
        "qm-record", "record one take of the X11 screen into a Quillmere project package", "--display ID | --window ID | --area X,Y,W,H [OPTION]... FOLDER",
        {"Records one take of an X11 display, window or area into a new package in FOLDER (which must "
         "exist), as the program does after its countdown, and prints the package's path. SIGINT, "
         "SIGTERM or SIGHUP ends the take early; it is kept when long enough. Needs an X11 session "
         "(DISPLAY)."});
    const ValueKind id = ValueKind::wholeNumber("a number", 0, 4294967295LL);
    p.options = {
        option("display", "ID", id, "record the X11 screen with this number"),
        option("window", "ID", id, "record the X11 window with this id"),
        option("area", "X,Y,W,H",
               ValueKind::custom("X,Y,W,H with a width and height above 0", [](const std::string& v) {
                   double x, y, w, h;
                   char tail;
                   return std::sscanf(v.c_str(), "%lf,%lf,%lf,%lf%c", &x, &y, &w, &h, &tail) == 4 && w > 0 && h > 0;
               }),
               "record this area of the first screen, in pixels"),
        option("seconds", "N", seconds(), "how long to record (3 s unless given)"),
        option("mic", "ID", ValueKind::text("a microphone's id"), "also record this microphone"),
        option("system-audio", "off|all|APP", ValueKind::text("off, all or an application's name"),
               "also record the sound of every program (all) or of this one; repeat for several programs"),
        option("keys", "", std::nullopt, "log every key"),
        option("shortcuts", "", std::nullopt, "log only shortcuts"),
        option("elements", "", std::nullopt, "log the interface elements under the clicks"),
    };
    for (Option& o : p.options)
        if (o.name == "system-audio") o.repeatable = true;
    p.arguments = {Argument{"FOLDER", ValueKind::folder(), "the existing folder the package goes into", false, false}};
    p.notes = {"Exit status 1 with one error line when the take fails."};
    return p;
}

}  // namespace

const std::vector<std::string>& inspectorTabNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const auto& [tab, name] : EnumStrings<InspectorTab>::names) out.emplace_back(name);
        return out;
    }();
    return names;
}

const std::vector<std::string>& sheetNames() {
    static const std::vector<std::string> names{"tighten", "redact", "retake", "guide", "export"};
    return names;
}

namespace {

// Each table is made once, on first use.
template <ProgramOptions (*make)()>
const ProgramOptions& table() {
    static const ProgramOptions program = make();
    return program;
}

}  // namespace

const ProgramOptions& quillmereProgram() { return table<makeQuillmere>(); }
const ProgramOptions& sampleProgram() { return table<makeSample>(); }
const ProgramOptions& guideProgram() { return table<makeGuide>(); }
const ProgramOptions& frameProgram() { return table<makeFrame>(); }
const ProgramOptions& recordProgram() { return table<makeRecord>(); }

std::vector<const ProgramOptions*> allPrograms() {
    return {&quillmereProgram(), &sampleProgram(), &guideProgram(), &frameProgram(), &recordProgram()};
}

}  // namespace qm::cli
