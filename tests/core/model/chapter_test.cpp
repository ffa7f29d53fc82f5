#include "core/model/chapter.hpp"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(Chapter, EveryKeyIsRequired) {
    const Json good = parseJsonText(R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","start":12.5,"title":"Setup"})");
    const Chapter c = decodeJson<Chapter>(good);
    EXPECT_EQ(c.start, 12.5);
    EXPECT_EQ(c.title, "Setup");
    EXPECT_EQ(decodeFromText<Chapter>(encodeToText(c)), c);
    for (const char* key : {"id", "start", "title"}) {
        Json missing = good;
        missing.erase(key);
        EXPECT_THROW(decodeJson<Chapter>(missing), DecodeError) << key;
        Json wrong = good;
        wrong[key] = true;
        EXPECT_THROW(decodeJson<Chapter>(wrong), DecodeError) << key;
    }
}

TEST(PublishingInfo, ReadsLenientlyAndLeavesAbsentTimeOut) {
    const PublishingInfo empty = decodeFromText<PublishingInfo>("{}");
    EXPECT_EQ(empty, PublishingInfo{});
    const PublishingInfo mixed =
        decodeFromText<PublishingInfo>(R"({"title":"Intro","summary":3,"thumbnailTime":"soon"})");
    EXPECT_EQ(mixed.title, "Intro");
    EXPECT_EQ(mixed.summary, "");
    EXPECT_EQ(mixed.thumbnailTime, std::nullopt);
    EXPECT_THROW(decodeFromText<PublishingInfo>("[]"), DecodeError);

    const Json written = encodeJson(PublishingInfo{});
    EXPECT_EQ(written, Json({{"title", ""}, {"summary", ""}}));
    const PublishingInfo full{"Title", "Summary", 4.25};
    EXPECT_EQ(decodeFromText<PublishingInfo>(encodeToText(full)), full);
}

}  // namespace
}  // namespace qm
