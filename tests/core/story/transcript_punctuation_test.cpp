#include "core/story/transcript_punctuation.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace qm {
namespace {

// Words from "word gap word gap …": each word lasts 0.3 s and is followed by the pause
// written after it (the last word's pause may be left out).
std::vector<TranscriptWord> spoken(const std::string& script) {
    std::vector<TranscriptWord> words;
    std::istringstream in(script);
    double at = 0;
    for (std::string text; in >> text;) {
        TranscriptWord word;
        word.text = text;
        word.start = at;
        word.end = at + 0.3;
        words.push_back(word);
        double gap = 0.05;
        in >> gap;
        in.clear();
        at = word.end + gap;
    }
    return words;
}

std::string joined(const std::vector<TranscriptWord>& words) {
    std::string text;
    for (const auto& word : words) text += (text.empty() ? "" : " ") + word.text;
    return text;
}

TEST(TranscriptPunctuationTest, SentencesFollowThePausesAndAskWhenTheyOpenAsAQuestion) {
    struct Case {
        const char* script;
        std::vector<std::string> hints;
        const char* expected;
    };
    const std::vector<Case> cases{
        {"", {}, ""},
        {"hello", {}, "Hello."},
        {"click 0.1 the 0.1 record 0.1 button 0.8 then 0.1 wait", {}, "Click the record button. Then wait."},
        {"what 0.1 is 0.1 this 0.8 it's 0.1 a 0.1 menu", {}, "What is this? It's a menu."},
        {"can 0.1 you 0.1 see 0.1 it 1.0 what's 0.1 next", {}, "Can you see it? What's next?"},
        // an order and a clause are no questions
        {"do 0.1 the 0.1 same 0.8 when 0.1 i 0.1 click 0.1 it 0.1 opens", {}, "Do the same. When I click it opens."},
        // a shorter pause inside a sentence is a comma once three words are said
        {"first 0.1 we 0.1 open 0.4 then 0.1 we 0.1 save", {}, "First we open, then we save."},
        {"yes 0.4 we 0.1 do", {}, "Yes we do."},
        {"we 0.1 open 0.1 the 0.4 window", {}, "We open the window."},
        // just under and at the sentence pause
        {"one 0.59 two 0.6 three", {}, "One two. Three."},
        // "i" and its contractions, days and months; "may" stays as it is
        {"i 0.1 think 0.1 i'm 0.1 done 0.1 on 0.1 monday 0.1 in 0.1 may", {}, "I think I'm done on Monday in may."},
        // hints give their own spelling; a phrase only where it stands whole
        {"push 0.1 it 0.1 to 0.1 github 0.8 open 0.1 quillmere 0.1 studio", {"GitHub", " Quillmere Studio "},
         "Push it to GitHub. Open Quillmere Studio."},
        {"a 0.1 new 0.1 studio", {"Quillmere Studio", "New York"}, "A new studio."},
        {"github 0.1 is 0.1 up", {"GitHub,"}, "GitHub is up."},
        {"export 0.1 as 0.1 h264", {"H.264"}, "Export as H.264."},
        // punctuation already there is kept and still ends the sentence
        {"well. 0.8 okay", {}, "Well. Okay."},
    };
    for (const auto& c : cases) {
        auto words = spoken(c.script);
        const auto before = words;
        TranscriptPunctuation::apply(words, c.hints);
        EXPECT_EQ(joined(words), c.expected) << c.script;
        ASSERT_EQ(words.size(), before.size());
        for (std::size_t i = 0; i < words.size(); ++i) {
            EXPECT_EQ(words[i].start, before[i].start);
            EXPECT_EQ(words[i].end, before[i].end);
        }
    }
}

}  // namespace
}  // namespace qm
