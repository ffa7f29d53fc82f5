#pragma once
// The JSON object of a project file: nineteen keys named as the fields of Project. Only
// "sourceDuration" and "clips" are indispensable; every other key is read by the lenient
// rule, so a damaged value yields its default and the rest of the document still opens.
//
// Because a lenient read silently replaces what it cannot use, and the next save writes
// the replacement, the reader also says what fell back or was ignored: a loader keeps the
// original file aside before the first save whenever that report is not empty.
#include <string>
#include <string_view>

#include "core/model/json_coding.hpp"
#include "core/model/project.hpp"

namespace qm {

// Reading does not normalize; the loader does. Throws DecodeError when the value is not an
// object or "sourceDuration" or "clips" is missing or unreadable (the first in that order).
// Writing throws EncodeError (at text time) for a non-finite number anywhere.
template <>
struct JsonCodec<Project> {
    static Json encode(const Project& project);
    static Project decode(const Json& json);
};

struct ProjectReading {
    Project project;
    // Keys that were present but unreadable and took their default, and keys not known:
    // both would be lost on the next save.
    DecodeReport report;

    bool lostSomething() const { return !report.empty(); }
};

// Reads a project and records what fell back. Throws DecodeError as the codec does.
ProjectReading readProject(const Json& json);
// The same from the text of a project file; malformed text throws DecodeError too.
ProjectReading readProjectText(std::string_view text);
// The file's text: sorted keys, two-space indentation, no null. Throws EncodeError.
std::string writeProjectText(const Project& project);

}  // namespace qm
