#pragma once
// One command-line reader for every program of the suite, over Qt's QCommandLineParser. Each
// program describes its options and arguments once, in a `ProgramOptions` table; the same
// table gives the reading, the --help text, the manual page and the shell completion. A
// missing value, an unknown option, a value of the wrong kind or an argument too many is
// answered with one line on standard error and exit status 2, before anything starts.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm::cli {

// What a value may be: a sentence for the error line ("a number of seconds above 0"), the
// test, and how a shell completes it.
struct ValueKind {
    enum class Completion { none, file, folder, words };
    std::string expected;
    std::function<bool(const std::string&)> accepts;
    Completion completion = Completion::none;
    std::vector<std::string> words;  // for Completion::words: every accepted value

    static ValueKind text(std::string expected = "a value");
    static ValueKind file(std::string expected = "a file name");
    static ValueKind folder(std::string expected = "a folder name");
    // A finite number in the C locale's form, the whole text; `above` is exclusive, `from`
    // inclusive, `upTo` inclusive.
    static ValueKind number(std::string expected, std::optional<double> above, std::optional<double> from,
                            std::optional<double> upTo);
    static ValueKind wholeNumber(std::string expected, long long from, long long upTo);
    static ValueKind oneOf(std::vector<std::string> words);
    static ValueKind custom(std::string expected, std::function<bool(const std::string&)> accepts);
};

struct Argument {
    std::string name;  // "OUTPUT"
    ValueKind value;
    std::string meaning;
    bool optional = false;
    bool repeated = false;  // the last argument may be given any number of times
};

struct Option {
    std::string name;       // without the dashes: "export"
    std::string valueName;  // as shown: "PACKAGE"; empty for a switch
    std::optional<ValueKind> value;  // none for a switch
    std::string meaning;    // the help's line
    bool isMode = false;    // a mode runs instead of the normal start; one at most is given
    // A switch whose value may follow it or not ("--with-camera [WIDTH]"): the next argument
    // is its value when `value` accepts it.
    bool optionalValue = false;
    bool repeatable = false;  // may be given more than once; every value is kept
    // The modes this option goes with ("" is the start without a mode); empty: any.
    std::vector<std::string> with;
    // For a mode: the arguments it reads besides its option's value, replacing the program's.
    std::optional<std::vector<Argument>> arguments;
    bool hidden = false;  // the toolkit's own options: accepted, never shown
};

struct ProgramOptions {
    std::string name;      // "quillmere"
    std::string summary;   // one line: the manual page's NAME
    std::string synopsis;  // after the name in "Usage:"
    std::vector<std::string> description;  // paragraphs
    std::vector<Option> options;
    std::vector<Argument> arguments;  // read when no mode with arguments of its own is given
    std::vector<std::string> notes;   // paragraphs after the options: results, exit status
    std::string version;
};

// The reading of a command line that passed.
class CommandLine {
public:
    bool has(std::string_view option) const;
    // The first value of an option (or of a switch with an optional value), when it has one.
    std::optional<std::string> value(std::string_view option) const;
    std::vector<std::string> values(std::string_view option) const;
    // The mode given, without its dashes; empty when none.
    const std::string& mode() const { return mode_; }
    // The arguments that are not options or their values, in order.
    const std::vector<std::string>& arguments() const { return arguments_; }

private:
    friend struct Reader;
    std::map<std::string, std::vector<std::string>, std::less<>> values_;
    std::vector<std::string> arguments_;
    std::string mode_;
};

// What a program prints instead of running: help, version or an error.
struct Reply {
    std::string text;
    bool toStandardError = false;
    int status = 0;
};

// Reads `arguments` (index 0 is the program path). Exactly one of the two is set.
struct Outcome {
    std::optional<CommandLine> line;
    std::optional<Reply> reply;
};
Outcome read(const ProgramOptions& program, const std::vector<std::string>& arguments);
Outcome read(const ProgramOptions& program, int argc, char** argv);

// The error reply every program gives for a command line it cannot use.
Reply usageError(const ProgramOptions& program, const std::string& what);

std::string helpText(const ProgramOptions& program);
// A manual page in roff (man(7)), section 1, from the same table.
std::string manualPage(const ProgramOptions& program, std::string_view date);
// A bash completion function for the program.
std::string bashCompletion(const ProgramOptions& program);

}  // namespace qm::cli
