#include "core/story/transcript_punctuation.hpp"

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

namespace qm {

namespace {

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A word as the recogniser's dictionary holds it: lower case, letters, digits, apostrophes
// and hyphens only ("H.264" and "h264" are one word).
std::string dictionaryForm(const std::string& text) {
    std::string form;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '\'' || c == '-' || u >= 0x80) form.push_back(static_cast<char>(std::tolower(u)));
    }
    return form;
}

bool endsInPunctuation(const std::string& text) {
    return !text.empty() && std::ispunct(static_cast<unsigned char>(text.back())) && text.back() != '\'';
}

void capitaliseFirst(std::string& text) {
    if (!text.empty()) text.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(text.front())));
}

// A hint's words as written, without the punctuation around them.
std::vector<std::string> writtenWords(const std::string& hint) {
    std::vector<std::string> words;
    std::istringstream in(hint);
    for (std::string word; in >> word;) {
        auto isPunct = [](char c) { return std::ispunct(static_cast<unsigned char>(c)) && c != '\'' && c != '-'; };
        while (!word.empty() && isPunct(word.back())) word.pop_back();
        while (!word.empty() && isPunct(word.front())) word.erase(word.begin());
        if (!word.empty()) words.push_back(word);
    }
    return words;
}

bool opensAQuestion(const std::string& first, const std::string& second) {
    static const std::set<std::string> asking{"what", "why", "how", "who", "where", "when", "which", "whose"};
    static const std::set<std::string> asked{"what's", "how's", "who's", "where's", "why's", "when's"};
    static const std::set<std::string> auxiliaries{
        "is",     "are",    "am",      "was",     "were",  "do",       "does",   "did",    "can",   "could",
        "will",   "would",  "should",  "shall",   "may",   "might",    "must",   "have",   "has",   "had",
        "isn't",  "aren't", "wasn't",  "weren't", "don't", "doesn't",  "didn't", "can't",  "won't", "wouldn't",
        "shouldn't", "couldn't", "haven't", "hasn't"};
    static const std::set<std::string> subjects{"you",  "i",    "we",    "they",  "he",   "she",
                                                "it",   "this", "that",  "these", "those", "there"};
    if (asked.count(first)) return true;
    if (asking.count(first)) return auxiliaries.count(second) > 0;
    return auxiliaries.count(first) && subjects.count(second);
}

const std::set<std::string>& alwaysCapitalised() {
    static const std::set<std::string> names{"monday",  "tuesday",  "wednesday", "thursday", "friday",   "saturday",
                                             "sunday",  "january",  "february",  "april",    "june",     "july",
                                             "august",  "september", "october",  "november", "december"};
    return names;
}

// Words after which a clause cannot end: a pause after them is a hesitation, not a comma.
bool leadsOn(const std::string& word) {
    static const std::set<std::string> words{"a",   "an",   "the", "to",   "of",    "and",  "or",   "but",  "in",
                                             "on",  "at",   "for", "with", "from",  "by",   "my",   "your", "our",
                                             "their", "his", "her", "its", "into", "onto", "than", "as",   "if"};
    return words.count(word) > 0;
}

}  // namespace

void TranscriptPunctuation::apply(std::vector<TranscriptWord>& words, const std::vector<std::string>& hints) {
    // Spellings from the hints: single words anywhere, longer hints where they stand whole.
    for (const auto& hint : hints) {
        const auto written = writtenWords(hint);
        if (written.empty()) continue;
        for (std::size_t i = 0; i + written.size() <= words.size(); ++i) {
            bool matches = true;
            for (std::size_t k = 0; k < written.size() && matches; ++k)
                matches = dictionaryForm(words[i + k].text) == dictionaryForm(written[k]);
            if (!matches) continue;
            for (std::size_t k = 0; k < written.size(); ++k) words[i + k].text = written[k];
        }
    }
    for (auto& word : words) {
        const std::string plain = lower(word.text);
        if (plain == "i" || plain.rfind("i'", 0) == 0 || alwaysCapitalised().count(plain)) capitaliseFirst(word.text);
    }

    std::size_t sentenceStart = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i == sentenceStart) capitaliseFirst(words[i].text);
        const bool last = i + 1 == words.size();
        const double gap = last ? sentenceGap : words[i + 1].start - words[i].end;
        if (endsInPunctuation(words[i].text)) {
            if (gap >= sentenceGap) sentenceStart = i + 1;
            continue;
        }
        if (gap >= sentenceGap) {
            const std::string first = lower(words[sentenceStart].text);
            const std::string second = sentenceStart + 1 <= i ? lower(words[sentenceStart + 1].text) : "";
            words[i].text += opensAQuestion(first, second) ? "?" : ".";
            sentenceStart = i + 1;
        } else if (gap >= commaGap && i + 1 - sentenceStart >= 3 && !leadsOn(lower(words[i].text))) {
            words[i].text += ",";
        }
    }
}

}  // namespace qm
