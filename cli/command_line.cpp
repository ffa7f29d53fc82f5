#include "cli/command_line.hpp"

#include <QCommandLineParser>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

namespace qm::cli {

namespace {

std::string dashed(std::string_view name) { return (name.size() == 1 ? "-" : "--") + std::string(name); }

// An argument as the error line shows it: control characters as escapes, so a value cannot
// break the one line.
std::string shown(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else if (byte < 0x20 || byte == 0x7f) {
            static const char digits[] = "0123456789abcdef";
            out += "\\x";
            out += digits[byte >> 4];
            out += digits[byte & 15];
        } else out += c;
    }
    return "'" + out + "'";
}

std::optional<double> wholeNumberText(const std::string& text) {
    if (text.empty()) return std::nullopt;
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

const Option* findOption(const ProgramOptions& program, std::string_view name) {
    for (const Option& option : program.options)
        if (option.name == name) return &option;
    return nullptr;
}

// The toolkit reads these from the command line of every graphical program; they are accepted
// and left to it. The value-taking ones first.
const char* const toolkitOptionsWithValue[] = {"platform", "platformpluginpath", "platformtheme", "plugin",
                                               "display", "geometry", "qwindowgeometry", "qwindowtitle",
                                               "title", "qwindowicon", "icon", "style", "stylesheet",
                                               "session", "name", "qmljsdebugger"};
const char* const toolkitSwitches[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

std::string optionHead(const Option& option) {
    std::string head = dashed(option.name);
    if (option.value && !option.valueName.empty())
        head += option.optionalValue ? " [" + option.valueName + "]" : " " + option.valueName;
    if (option.arguments) {
        for (const Argument& argument : *option.arguments) {
            std::string name = argument.name + (argument.repeated ? "..." : "");
            head += argument.optional ? " [" + name + "]" : " " + name;
        }
    }
    return head;
}

std::string withText(const Option& option) {
    if (option.with.empty() || std::find(option.with.begin(), option.with.end(), "") != option.with.end()) return {};
    std::string text;
    for (std::size_t i = 0; i < option.with.size(); ++i) {
        if (i > 0) text += i + 1 == option.with.size() ? " or " : ", ";
        text += dashed(option.with[i]);
    }
    return text;
}

// The meaning as the help and the manual give it, with the modes it belongs to.
std::string fullMeaning(const Option& option) {
    const std::string with = withText(option);
    return with.empty() ? option.meaning : option.meaning + " (with " + with + ")";
}

std::vector<std::string> wrap(const std::string& text, std::size_t width) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        start = end + 1;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

void appendEntry(std::string& text, const std::string& head, const std::string& meaning) {
    constexpr std::size_t column = 34;
    std::string line = "  " + head;
    const std::vector<std::string> lines = wrap(meaning, 80 - column);
    if (line.size() + 2 > column) {
        text += line + "\n";
        line.clear();
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        line.resize(column, ' ');
        text += line + lines[i] + "\n";
        line.clear();
    }
    if (lines.empty()) text += line + "\n";
}

std::string roff(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\') out += "\\e";
        else if (c == '-') out += "\\-";
        else out += c;
    }
    // A line that starts with a period or an apostrophe would be read as a request.
    if (!out.empty() && (out.front() == '.' || out.front() == '\'')) out = "\\&" + out;
    return out;
}

std::string roffHead(const std::string& head) {
    // Option names bold, value names italic.
    std::string out;
    std::size_t start = 0;
    while (start <= head.size()) {
        std::size_t end = head.find(' ', start);
        if (end == std::string::npos) end = head.size();
        const std::string word = head.substr(start, end - start);
        if (!out.empty()) out += " ";
        if (word.rfind("-", 0) == 0) out += "\\fB" + roff(word) + "\\fR";
        else {
            std::string inner = word;
            std::string before, after;
            while (!inner.empty() && inner.front() == '[') { before += "["; inner.erase(0, 1); }
            while (!inner.empty() && (inner.back() == ']' || inner.back() == '.')) { after.insert(0, 1, inner.back()); inner.pop_back(); }
            out += roff(before) + "\\fI" + roff(inner) + "\\fR" + roff(after);
        }
        start = end + 1;
    }
    return out;
}

std::string shellWord(std::string_view text) {
    std::string out = "'";
    for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string shellFunction(std::string_view program) {
    std::string name = "_";
    for (const char c : program) name += (std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
    return name;
}

std::string completionOf(const ValueKind& kind) {
    switch (kind.completion) {
    case ValueKind::Completion::file: return "compgen -f -- \"$cur\"";
    case ValueKind::Completion::folder: return "compgen -d -- \"$cur\"";
    case ValueKind::Completion::words: {
        std::string words;
        for (const std::string& word : kind.words) words += (words.empty() ? "" : " ") + word;
        return "compgen -W " + shellWord(words) + " -- \"$cur\"";
    }
    case ValueKind::Completion::none: break;
    }
    return {};
}

}  // namespace

ValueKind ValueKind::text(std::string expected) {
    return {std::move(expected), [](const std::string&) { return true; }, Completion::none, {}};
}
ValueKind ValueKind::file(std::string expected) {
    return {std::move(expected), [](const std::string& v) { return !v.empty(); }, Completion::file, {}};
}
ValueKind ValueKind::folder(std::string expected) {
    return {std::move(expected), [](const std::string& v) { return !v.empty(); }, Completion::folder, {}};
}
ValueKind ValueKind::number(std::string expected, std::optional<double> above, std::optional<double> from,
                            std::optional<double> upTo) {
    return {std::move(expected),
            [above, from, upTo](const std::string& v) {
                const auto n = wholeNumberText(v);
                return n && (!above || *n > *above) && (!from || *n >= *from) && (!upTo || *n <= *upTo);
            },
            Completion::none,
            {}};
}
ValueKind ValueKind::wholeNumber(std::string expected, long long from, long long upTo) {
    return {std::move(expected),
            [from, upTo](const std::string& v) {
                long long n = 0;
                const char* end = v.data() + v.size();
                const auto [stop, error] = std::from_chars(v.data(), end, n);
                return !v.empty() && error == std::errc() && stop == end && n >= from && n <= upTo;
            },
            Completion::none,
            {}};
}
ValueKind ValueKind::oneOf(std::vector<std::string> words) {
    std::string expected;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) expected += i + 1 == words.size() ? " or " : ", ";
        expected += words[i];
    }
    return {expected,
            [words](const std::string& v) { return std::find(words.begin(), words.end(), v) != words.end(); },
            Completion::words, words};
}
ValueKind ValueKind::custom(std::string expected, std::function<bool(const std::string&)> accepts) {
    return {std::move(expected), std::move(accepts), Completion::none, {}};
}

bool CommandLine::has(std::string_view option) const { return values_.find(option) != values_.end(); }

std::optional<std::string> CommandLine::value(std::string_view option) const {
    const auto it = values_.find(option);
    if (it == values_.end() || it->second.empty()) return std::nullopt;
    return it->second.front();
}

std::vector<std::string> CommandLine::values(std::string_view option) const {
    const auto it = values_.find(option);
    return it == values_.end() ? std::vector<std::string>{} : it->second;
}

Reply usageError(const ProgramOptions& program, const std::string& what) {
    return {program.name + ": " + what + "; see '" + program.name + " --help'\n", true, 2};
}

struct Reader {
    static Outcome read(const ProgramOptions& program, const std::vector<std::string>& arguments) {
        const auto fail = [&](const std::string& what) { return Outcome{std::nullopt, usageError(program, what)}; };
        CommandLine line;

        // Switches with an optional value take the next argument when it is one; Qt knows
        // only switches and options that always take a value.
        QStringList list{arguments.empty() ? QString::fromStdString(program.name) : QString::fromStdString(arguments[0])};
        std::map<std::string, std::vector<std::string>> optionalValues;
        for (std::size_t i = 1; i < arguments.size(); ++i) {
            const std::string& argument = arguments[i];
            list.push_back(QString::fromStdString(argument));
            if (argument == "--") {
                for (++i; i < arguments.size(); ++i) list.push_back(QString::fromStdString(arguments[i]));
                break;
            }
            if (argument.size() < 2 || argument[0] != '-') continue;
            std::string name = argument.substr(argument[1] == '-' ? 2 : 1);
            std::optional<std::string> attached;
            if (const auto equals = name.find('='); equals != std::string::npos) {
                attached = name.substr(equals + 1);
                name.resize(equals);
            }
            const Option* option = findOption(program, name);
            if (!option || !option->value) continue;
            if (!option->optionalValue) {
                // Its value is never read as an option, whatever it looks like.
                if (!attached && i + 1 < arguments.size()) list.push_back(QString::fromStdString(arguments[++i]));
                continue;
            }
            list.back() = QString::fromStdString(dashed(name));
            if (attached) {
                optionalValues[name].push_back(*attached);
            } else if (i + 1 < arguments.size() && option->value->accepts(arguments[i + 1])) {
                optionalValues[name].push_back(arguments[++i]);
            }
        }

        QCommandLineParser parser;
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
        parser.addOption(QCommandLineOption(QStringList{"h", "help"}));
        parser.addOption(QCommandLineOption("version"));
        for (const Option& option : program.options) {
            QCommandLineOption qtOption(QString::fromStdString(option.name));
            if (option.value && !option.optionalValue) qtOption.setValueName(QString::fromStdString(option.valueName));
            parser.addOption(qtOption);
        }
        // The program's own options win over the toolkit's of the same name (qm-record's --display).
        for (const char* name : toolkitOptionsWithValue)
            if (!findOption(program, name)) parser.addOption(QCommandLineOption(name, {}, "value"));
        for (const char* name : toolkitSwitches)
            if (!findOption(program, name)) parser.addOption(QCommandLineOption(name));

        if (!parser.parse(list)) {
            const QStringList unknown = parser.unknownOptionNames();
            if (!unknown.isEmpty()) {
                const std::string name = unknown.front().toStdString();
                // As typed, with its dashes.
                std::string typed = dashed(name);
                for (std::size_t i = 1; i < arguments.size(); ++i) {
                    const std::string& a = arguments[i];
                    if (a == "--") break;
                    if (a == "-" + name || a == "--" + name || a.rfind("-" + name + "=", 0) == 0 ||
                        a.rfind("--" + name + "=", 0) == 0) {
                        typed = a.substr(0, a.find('='));
                        break;
                    }
                }
                return fail("unknown option " + shown(typed));
            }
            // Qt's own error names the option between quotes.
            const std::string error = parser.errorText().toStdString();
            const auto open = error.find('\'');
            const auto close = error.rfind('\'');
            std::string name = open != std::string::npos && close > open ? error.substr(open + 1, close - open - 1) : "";
            while (!name.empty() && name.front() == '-') name.erase(0, 1);
            const Option* option = findOption(program, name);
            if (option && error.rfind("Missing value", 0) == 0) return fail(dashed(name) + " needs " + option->valueName);
            if (option && error.rfind("Unexpected value", 0) == 0) return fail(dashed(name) + " takes no value");
            return fail(error.empty() ? std::string("the command line cannot be read") : error);
        }
        if (parser.isSet("help")) return {std::nullopt, Reply{helpText(program), false, 0}};
        if (parser.isSet("version")) return {std::nullopt, Reply{program.name + " " + program.version + "\n", false, 0}};

        // Each option once, unless it may be repeated.
        std::set<std::string> seen;
        for (const QString& qtName : parser.optionNames()) {
            const std::string name = qtName.toStdString();
            const Option* option = findOption(program, name);
            if (!option) continue;
            if (!seen.insert(name).second && !option->repeatable) return fail(dashed(name) + " is given twice");
        }
        for (const Option& option : program.options) {
            if (!parser.isSet(QString::fromStdString(option.name))) continue;
            std::vector<std::string> values;
            if (option.optionalValue) {
                values = optionalValues[option.name];
            } else if (option.value) {
                for (const QString& value : parser.values(QString::fromStdString(option.name))) values.push_back(value.toStdString());
            }
            for (const std::string& value : values) {
                if (!option.value->accepts(value)) {
                    return fail(dashed(option.name) + " wants " + option.value->expected + ", not " + shown(value));
                }
            }
            line.values_[option.name] = std::move(values);
            if (option.isMode) {
                if (!line.mode_.empty()) {
                    return fail(dashed(line.mode_) + " and " + dashed(option.name) + " are two modes, give one");
                }
                line.mode_ = option.name;
            }
        }
        // Options that only change a mode need it.
        for (const Option& option : program.options) {
            if (!line.has(option.name) || option.with.empty()) continue;
            if (std::find(option.with.begin(), option.with.end(), line.mode_) != option.with.end()) continue;
            if (!line.mode_.empty()) return fail(dashed(option.name) + " does nothing with " + dashed(line.mode_));
            return fail(dashed(option.name) + " goes with " + withText(option));
        }

        const Option* mode = line.mode_.empty() ? nullptr : findOption(program, line.mode_);
        const std::vector<Argument>& expected = mode && mode->arguments ? *mode->arguments : program.arguments;
        for (const QString& argument : parser.positionalArguments()) line.arguments_.push_back(argument.toStdString());
        std::size_t index = 0;
        for (const std::string& argument : line.arguments_) {
            if (index >= expected.size()) return fail("unexpected argument " + shown(argument));
            const Argument& wanted = expected[index];
            if (!wanted.value.accepts(argument)) return fail(wanted.name + " wants " + wanted.value.expected + ", not " + shown(argument));
            if (!wanted.repeated) ++index;
        }
        if (index < expected.size() && !expected[index].optional && !(expected[index].repeated && !line.arguments_.empty())) {
            if (mode) return fail(dashed(mode->name) + " needs " + expected[index].name + " after " + mode->valueName);
            return fail("missing " + expected[index].name);
        }
        return {std::move(line), std::nullopt};
    }
};

Outcome read(const ProgramOptions& program, const std::vector<std::string>& arguments) {
    return Reader::read(program, arguments);
}

Outcome read(const ProgramOptions& program, int argc, char** argv) {
    return Reader::read(program, std::vector<std::string>(argv, argv + argc));
}

std::string helpText(const ProgramOptions& program) {
    std::string text = "Usage: " + program.name + " " + program.synopsis + "\n";
    for (const std::string& paragraph : program.description) {
        text += "\n";
        for (const std::string& line : wrap(paragraph, 92)) text += line + "\n";
    }
    const bool modes = std::any_of(program.options.begin(), program.options.end(), [](const Option& o) { return o.isMode; });
    if (modes) {
        text += "\nModes (one at most; each prints its outcome and exits):\n";
        for (const Option& option : program.options)
            if (option.isMode && !option.hidden) appendEntry(text, optionHead(option), fullMeaning(option));
    }
    if (!program.arguments.empty()) {
        text += "\nArguments:\n";
        for (const Argument& argument : program.arguments) appendEntry(text, argument.name, argument.meaning);
    }
    text += "\nOptions:\n";
    for (const Option& option : program.options)
        if (!option.isMode && !option.hidden) appendEntry(text, optionHead(option), fullMeaning(option));
    appendEntry(text, "-h, --help", "print this help and exit");
    appendEntry(text, "--version", "print the version and exit");
    for (const std::string& paragraph : program.notes) {
        text += "\n";
        for (const std::string& line : wrap(paragraph, 92)) text += line + "\n";
    }
    return text;
}

std::string manualPage(const ProgramOptions& program, std::string_view date) {
    std::string upper;
    for (const char c : program.name) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string page = ".TH " + roff(upper) + " 1 \"" + std::string(date) + "\" \"Quillmere " + program.version +
                       "\" \"User Commands\"\n";
    page += ".SH NAME\n" + roff(program.name) + " \\- " + roff(program.summary) + "\n";
    page += ".SH SYNOPSIS\n.B " + roff(program.name) + "\n" + roffHead(program.synopsis) + "\n";
    page += ".SH DESCRIPTION\n";
    for (std::size_t i = 0; i < program.description.size(); ++i)
        page += (i > 0 ? ".PP\n" : "") + roff(program.description[i]) + "\n";
    const auto entry = [](const std::string& head, const std::string& meaning) {
        return ".TP\n" + roffHead(head) + "\n" + roff(meaning) + "\n";
    };
    if (std::any_of(program.options.begin(), program.options.end(), [](const Option& o) { return o.isMode; })) {
        page += ".SH MODES\nAt most one mode is given; it prints its outcome and exits.\n";
        for (const Option& option : program.options)
            if (option.isMode && !option.hidden) page += entry(optionHead(option), fullMeaning(option));
    }
    if (!program.arguments.empty()) {
        page += ".SH ARGUMENTS\n";
        for (const Argument& argument : program.arguments) page += entry(argument.name, argument.meaning);
    }
    page += ".SH OPTIONS\n";
    for (const Option& option : program.options)
        if (!option.isMode && !option.hidden) page += entry(optionHead(option), fullMeaning(option));
    page += entry("-h --help", "Print the help and exit.") + entry("--version", "Print the version and exit.");
    if (!program.notes.empty()) {
        page += ".SH NOTES\n";
        for (std::size_t i = 0; i < program.notes.size(); ++i) page += (i > 0 ? ".PP\n" : "") + roff(program.notes[i]) + "\n";
    }
    page += ".SH EXIT STATUS\n0 on success, 1 when the work failed, 2 when the command line cannot be used "
            "(the error is one line on standard error and nothing is started).\n";
    return page;
}

std::string bashCompletion(const ProgramOptions& program) {
    const std::string function = shellFunction(program.name);
    std::string script = "# bash completion for " + program.name + "\n" + function + "() {\n";
    script += "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n";
    script += "    COMPREPLY=()\n    case $prev in\n";
    for (const Option& option : program.options) {
        if (!option.value || option.optionalValue || option.hidden) continue;
        const std::string complete = completionOf(*option.value);
        script += "    " + dashed(option.name) + ") " +
                  (complete.empty() ? std::string() : "mapfile -t COMPREPLY < <(" + complete + "); ") + "return ;;\n";
    }
    script += "    esac\n";
    std::string names = "--help --version";
    for (const Option& option : program.options)
        if (!option.hidden) names += " " + dashed(option.name);
    script += "    if [[ $cur == -* ]]; then\n        mapfile -t COMPREPLY < <(compgen -W " + shellWord(names) +
              " -- \"$cur\")\n        return\n    fi\n";
    // The arguments: the first argument's kind stands for all (files for most programs).
    std::string complete = "compgen -f -- \"$cur\"";
    if (!program.arguments.empty() && !completionOf(program.arguments.front().value).empty())
        complete = completionOf(program.arguments.front().value);
    script += "    mapfile -t COMPREPLY < <(" + complete + ")\n}\n";
    script += "complete -o filenames -F " + function + " " + program.name + "\n";
    return script;
}

}  // namespace qm::cli
