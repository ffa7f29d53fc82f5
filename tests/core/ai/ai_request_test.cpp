#include "core/ai/ai_request.hpp"

#include <gtest/gtest.h>

#include "core/editing/ai_zoom_plan.hpp"
#include "core/story/chapter_plan.hpp"

namespace qm {
namespace {

using namespace AIRequest;

std::vector<AIFrame> framesOfSize(std::size_t count, std::size_t bytes) {
    std::vector<AIFrame> frames;
    for (std::size_t i = 0; i < count; ++i) frames.push_back({static_cast<double>(i), std::string(bytes, 'j')});
    return frames;
}

std::vector<double> times(const std::vector<AIFrame>& frames) {
    std::vector<double> out;
    for (const AIFrame& f : frames) out.push_back(f.time);
    return out;
}

TEST(Base64Test, StandardAlphabetWithPadding) {
    EXPECT_EQ(base64(""), "");
    EXPECT_EQ(base64("f"), "Zg==");
    EXPECT_EQ(base64("fo"), "Zm8=");
    EXPECT_EQ(base64("foo"), "Zm9v");
    EXPECT_EQ(base64(std::string("\xff\xfe\xfd\0", 4)), "//79AA==");
    EXPECT_EQ(base64Size(framesOfSize(2, 4)), 16u);  // 4 * ceil(4 / 3) each
    EXPECT_EQ(base64Size({}), 0u);
}

TEST(FitFramesTest, WithinBudgetIsUntouched) {
    int calls = 0;
    const auto frames = framesOfSize(5, 300);
    const auto out = fitFramesToBudget(frames, base64Size(frames), [&](const std::string&, double) {
        ++calls;
        return std::optional<std::string>("x");
    });
    EXPECT_EQ(out, frames);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(fitFramesToBudget({}, 0, {}).empty());
}

TEST(FitFramesTest, UndecodableFramesAreThinnedByHalving) {
    const auto undecodable = [](const std::string&, double) { return std::optional<std::string>(); };
    struct Case {
        std::size_t count;
        std::size_t expected;
    };
    for (const Case c : {Case{14, 4}, Case{40, 3}, Case{4, 4}, Case{6, 3}}) {
        const auto out = fitFramesToBudget(framesOfSize(c.count, 3000), 100, undecodable);
        EXPECT_EQ(out.size(), c.expected) << c.count;
        EXPECT_EQ(out.front().jpeg.size(), 3000u);
    }
    // 14 -> 7 -> 4: the kept frames are those at even positions, twice over.
    EXPECT_EQ(times(fitFramesToBudget(framesOfSize(14, 3000), 100, undecodable)), (std::vector<double>{0, 4, 8, 12}));
    // Thinning stops as soon as the list fits: 40 frames of 4 chars fit at 10 frames.
    EXPECT_EQ(fitFramesToBudget(framesOfSize(40, 3), 40, undecodable).size(), 10u);
}

TEST(FitFramesTest, QualityFallsPassByPassBeforeAnyFrameIsDropped) {
    std::vector<double> qualities;
    // Each pass halves every frame; passes start from the previous pass's bytes.
    const auto halve = [&](const std::string& jpeg, double quality) {
        qualities.push_back(quality);
        return std::optional<std::string>(std::string(jpeg.size() / 2, 'j'));
    };
    const auto frames = framesOfSize(10, 3000);  // 40,000 characters
    const auto out = fitFramesToBudget(frames, 10'000, halve);  // fits after two passes
    EXPECT_EQ(out.size(), 10u);
    EXPECT_EQ(out.front().jpeg.size(), 750u);
    ASSERT_EQ(qualities.size(), 20u);
    EXPECT_DOUBLE_EQ(qualities.front(), 0.45);
    EXPECT_DOUBLE_EQ(qualities.back(), 0.32);
}

TEST(MakeRequestTest, PromptThenLabelAndImagePerFrame) {
    OrderedJson schema = {{"type", "OBJECT"}};
    const auto request = makeRequest("Look.", {{1.25, "abc"}, {3, "de"}}, 0.3, schema);
    const OrderedJson expected = OrderedJson::parse(R"({
      "contents": [{"role": "user", "parts": [
        {"text": "Look."},
        {"text": "Frame at t=1.25s"}, {"inline_data": {"mime_type": "image/jpeg", "data": "YWJj"}},
        {"text": "Frame at t=3.00s"}, {"inline_data": {"mime_type": "image/jpeg", "data": "ZGU="}}]}],
      "generationConfig": {"temperature": 0.3, "responseMimeType": "application/json",
                           "responseSchema": {"type": "OBJECT"}}})");
    EXPECT_EQ(request, expected);
}

TEST(StripCodeFenceTest, FencedObjectsAreUnwrappedAndAnythingElsePassesAsReceived) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"```json\n{\"zooms\": []}\n```", "{\"zooms\": []}"},
        {"```\n{\"a\": {\"b\": 1}}\n```", "{\"a\": {\"b\": 1}}"},
        {"  \n\n```json\n{\"zooms\": []}\n``` trailing", "{\"zooms\": []}"},
        {"{\"zooms\": []}", "{\"zooms\": []}"},
        {"  {\"zooms\": []}  ", "  {\"zooms\": []}  "},
        {"```json\nno object\n```", "```json\nno object\n```"},
        {"```json\n} before {\n```", "```json\n} before {\n```"},
        {"```\xff{\"a\":1}```", "```\xff{\"a\":1}```"},
    };
    for (const Case& c : cases) EXPECT_EQ(stripCodeFence(c.in), c.out) << c.in;
}

TEST(DecodeAnswerTest, UnusableAnswersFailAsNoAnswer) {
    EXPECT_EQ(decodeAnswer<AIZoomPlan>("```json\n{\"zooms\": [], \"summary\": \"S\"}\n```").summary, "S");
    EXPECT_EQ(decodeAnswer<AIChapterPlan>("{\"title\": \"T\", \"summary\": \"\", \"chapters\": []}").title, "T");
    for (const std::string bad : {"[]", "```json\n} {\n```", "not json", "{\"summary\": \"no zooms\"}"}) {
        try {
            if (bad == "[]") {
                decodeAnswer<AIChapterPlan>(bad);
            } else {
                decodeAnswer<AIZoomPlan>(bad);
            }
            ADD_FAILURE() << "decoded " << bad;
        } catch (const AIMagicError& e) {
            EXPECT_EQ(e.kind(), AIMagicError::Kind::noAnswer) << bad;
            EXPECT_EQ(e.errorDescription().rfind("The AI's answer couldn't be used. ", 0), 0u);
            EXPECT_GT(e.errorDescription().size(), std::string("The AI's answer couldn't be used. ").size());
        }
    }
}

}  // namespace
// Why an answer cannot be used, in the program's words: never the JSON library's own text.
TEST(DecodeAnswerTest, TheReasonIsSaidInTheProgramsOwnWords) {
    struct Case {
        std::string answer;
        const char* said;
    };
    const Case cases[] = {
        {R"({"zooms": [{"start": 1e309, "end": 2, "x": 0.5, "y": 0.5, "zoom": 2}], "summary": "S"})",
         "The AI's answer couldn't be used. The answer holds a number too large to use (1e309)."},
        {R"({"zooms": [], "summary": -2e400})",
         "The AI's answer couldn't be used. The answer holds a number too large to use (-2e400)."},
        {std::string(5000, '[') + std::string(5000, ']'),
         "The AI's answer couldn't be used. The answer nests more than 128 levels deep."},
        {"{\"zooms\": [", "The AI's answer couldn't be used. The answer is not valid JSON (parse error at line 1, column 12)."},
    };
    for (const Case& c : cases) {
        try {
            decodeAnswer<AIZoomPlan>(c.answer);
            ADD_FAILURE() << "decoded " << c.answer.substr(0, 40);
        } catch (const AIMagicError& e) {
            EXPECT_EQ(e.errorDescription(), c.said);
            EXPECT_EQ(e.errorDescription().find("json.exception"), std::string::npos);
        }
    }
}

}  // namespace qm
