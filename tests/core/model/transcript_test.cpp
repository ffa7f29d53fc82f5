#include "core/model/transcript.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qm {
namespace {

TranscriptWord word(std::string text, double start, double end, double confidence = 0.9, bool deleted = false) {
    return {Uuid::random(), std::move(text), start, end, confidence, deleted};
}

TEST(Transcript, RoundTripsExactlyIncludingAwkwardNumbers) {
    const Transcript t{"pocketsphinx", "en-US",
                       {word("Hello", 0.1, 0.45, 0.1 + 0.2), word("", 1.0, 1.0, 1e-300, true),
                        word("wörld", 1 / 3.0, 2 / 3.0, 0.123456789012345678)}};
    const Transcript back = decodeFromText<Transcript>(encodeToText(t));
    EXPECT_EQ(back, t);

    const Transcript empty{"apple-speech", "de", {}};
    EXPECT_EQ(decodeFromText<Transcript>(encodeToText(empty)), empty);
}

TEST(Transcript, EveryKeyIsRequired) {
    const Json good = encodeJson(Transcript{"e", "en", {word("a", 0, 1)}});
    EXPECT_NO_THROW(decodeJson<Transcript>(good));
    for (const char* key : {"engine", "language", "words"}) {
        Json missing = good;
        missing.erase(key);
        EXPECT_THROW(decodeJson<Transcript>(missing), DecodeError) << key;
    }
    for (const char* key : {"id", "text", "start", "end", "confidence", "isDeleted"}) {
        Json missing = good;
        missing["words"][0].erase(key);
        EXPECT_THROW(decodeJson<Transcript>(missing), DecodeError) << key;
        Json wrong = good;
        wrong["words"][0][key] = key == std::string("text") ? Json(5) : Json("0.5");
        EXPECT_THROW(decodeJson<Transcript>(wrong), DecodeError) << key;
    }
}

TEST(Transcript, ExtraKeysAreDroppedAndEqualityIsOrderedAndExact) {
    Json json = encodeJson(Transcript{"e", "en", {word("a", 0, 1)}});
    json["words"][0]["speaker"] = "A";
    json["extra"] = 1;
    const Transcript t = decodeJson<Transcript>(json);
    const Json written = encodeJson(t);
    EXPECT_FALSE(written.contains("extra"));
    EXPECT_FALSE(written["words"][0].contains("speaker"));

    const TranscriptWord a = word("a", 0, 1);
    const TranscriptWord b = word("b", 1, 2);
    EXPECT_NE((Transcript{"e", "en", {a, b}}), (Transcript{"e", "en", {b, a}}));
    TranscriptWord deleted = a;
    deleted.isDeleted = true;
    EXPECT_NE(deleted, a);
    TranscriptWord nan = a;
    nan.confidence = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NE(nan, nan);
    EXPECT_THROW(encodeToText(Transcript{"e", "en", {nan}}), EncodeError);
}

}  // namespace
}  // namespace qm
