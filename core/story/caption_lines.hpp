#pragma once
// Caption lines on the output timeline, grouped from the transcript's kept words, and
// their SubRip text. Stateless: every operation is a pure function of its arguments.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/model/caption_settings.hpp"
#include "core/motion/timeline_mapper.hpp"
#include "core/model/transcript.hpp"

namespace qm {

struct CaptionLine {
    struct Word {
        std::string text;  // trimmed, never empty
        double start = 0;  // output seconds
        double end = 0;
        friend bool operator==(const Word&, const Word&) = default;
    };

    std::int64_t id = 0;  // position in the list that produced it
    std::string text;     // the words joined by one space
    double start = 0;     // output seconds: the first word's start
    double end = 0;       // output seconds: the last word's end, stretched
    std::vector<Word> words;

    friend bool operator==(const CaptionLine&, const CaptionLine&) = default;
};

struct CaptionGrouper {
    // Longest line in user-perceived characters, spaces between words included.
    static constexpr std::size_t maxChars = 42;
    // A silence longer than this (seconds) between two words starts a new line.
    static constexpr double breakGap = 0.7;

    // The kept words in output time, grouped at sentence ends, pauses and the length
    // limits; each line stays up until the next begins, at most 0.4 s after its last word
    // and never past the end of the video. Only settings.maxWordsPerLine is read.
    static std::vector<CaptionLine> lines(const std::optional<Transcript>& transcript,
                                          const CaptionSettings& settings, const TimelineMapper& mapper);
};

struct SRTWriter {
    // One numbered block per line; the text ends with a blank line. Empty for no lines.
    static std::string srt(const std::vector<CaptionLine>& lines);
    // "HH:MM:SS,mmm", rounded to whole milliseconds; negative times read as zero and hours
    // are not capped.
    static std::string timestamp(double seconds);
};

}  // namespace qm
