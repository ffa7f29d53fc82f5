#pragma once
// The words speech recognition found in a recording's microphone track. Times are source
// seconds; the list is kept in increasing time order by whoever builds or changes it.
// Nothing here checks order, ranges or uniqueness: these are stored as given.
#include <string>
#include <vector>

#include "core/model/json_coding.hpp"
#include "core/model/uuid.hpp"

namespace qm {

struct TranscriptWord {
    Uuid id;
    std::string text;
    double start = 0;
    double end = 0;
    double confidence = 0;
    // Cut out of the clips; the word stays, shown struck through.
    bool isDeleted = false;

    friend bool operator==(const TranscriptWord&, const TranscriptWord&) = default;
};

// What the program says of a transcript that was made but heard no words.
inline constexpr const char* noSpeechFound = "No speech was found in the microphone track.";

struct Transcript {
    std::string engine;    // identifier of the speech engine that made the words
    std::string language;  // locale identifier
    std::vector<TranscriptWord> words;

    friend bool operator==(const Transcript&, const Transcript&) = default;
};

// Every key of both objects is required; one bad word makes the whole transcript unreadable.
template <>
struct JsonCodec<TranscriptWord> {
    static Json encode(const TranscriptWord& word);
    static TranscriptWord decode(const Json& json);
};
template <>
struct JsonCodec<Transcript> {
    static Json encode(const Transcript& transcript);
    static Transcript decode(const Json& json);
};

}  // namespace qm
