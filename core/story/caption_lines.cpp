#include "core/story/caption_lines.hpp"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/model/geometry.hpp"
#include "core/model/text_cleaning.hpp"
#include "core/motion/timeline_mapper.hpp"

namespace qm {
namespace {

constexpr double kMinWordLength = 0.01;  // seconds a word is mapped as lasting at least
constexpr double kMaxStretch = 0.4;      // seconds a line may stay up after its last word

std::vector<CaptionLine::Word> mappedWords(const Transcript& transcript, const TimelineMapper& mapper) {
    std::vector<CaptionLine::Word> out;
    for (const TranscriptWord& word : transcript.words) {
        if (word.isDeleted) continue;
        const TimeRange span{word.start, std::max(word.end, word.start + kMinWordLength)};
        const std::vector<TimeRange> pieces = mapper.outputRangesForSource(span);
        if (pieces.empty()) continue;
        std::string text = trimmingWhitespaceAndNewlines(word.text);
        if (text.empty()) continue;
        out.push_back({std::move(text), pieces.front().start, pieces.back().end});
    }
    return out;
}

bool endsSentence(const std::string& text) {
    const std::string last = lastCharacter(text);
    return last == "." || last == "?" || last == "!";
}

}  // namespace

std::vector<CaptionLine> CaptionGrouper::lines(const std::optional<Transcript>& transcript,
                                               const CaptionSettings& settings, const TimelineMapper& mapper) {
    if (!transcript) return {};
    const std::vector<CaptionLine::Word> words = mappedWords(*transcript, mapper);

    std::vector<CaptionLine> out;
    std::vector<CaptionLine::Word> current;
    std::size_t length = 0;
    const auto close = [&] {
        if (current.empty()) return;
        CaptionLine line;
        line.id = static_cast<std::int64_t>(out.size());
        for (std::size_t i = 0; i < current.size(); ++i) line.text += (i ? " " : "") + current[i].text;
        line.start = current.front().start;
        line.end = current.back().end;
        line.words = std::move(current);
        out.push_back(std::move(line));
        current.clear();
        length = 0;
    };

    for (const CaptionLine::Word& word : words) {
        const std::size_t count = characterCount(word.text);
        if (!current.empty()) {
            const CaptionLine::Word& last = current.back();
            const bool full = static_cast<std::int64_t>(current.size()) >= settings.maxWordsPerLine;
            if (endsSentence(last.text) || word.start - last.end > breakGap || length + 1 + count > maxChars || full)
                close();
        }
        length += count + (current.empty() ? 0 : 1);
        current.push_back(word);
    }
    close();

    const double duration = mapper.outputDuration();
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double nextStart =
            i + 1 < out.size() ? out[i + 1].start : std::numeric_limits<double>::infinity();
        const double end = out[i].end;
        out[i].end = std::min({std::max(end, nextStart), end + kMaxStretch, duration});
    }
    return out;
}

std::string SRTWriter::srt(const std::vector<CaptionLine>& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out += std::to_string(i + 1) + "\n";
        out += timestamp(lines[i].start) + " --> " + timestamp(lines[i].end) + "\n";
        out += lines[i].text + "\n\n";
    }
    return out;
}

std::string SRTWriter::timestamp(double seconds) {
    const double clamped = seconds > 0 ? seconds : 0.0;  // negative and NaN read as zero
    const std::int64_t ms = truncatedInt(std::round(clamped * 1000), 0);
    const std::int64_t hours = ms / 3'600'000;
    const std::int64_t minutes = ms / 60'000 - hours * 60;
    const std::int64_t secs = ms / 1000 - (ms / 60'000) * 60;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%02" PRId64 ":%02" PRId64 ":%02" PRId64 ",%03" PRId64, hours, minutes, secs,
                  ms % 1000);
    return buffer;
}

}  // namespace qm
