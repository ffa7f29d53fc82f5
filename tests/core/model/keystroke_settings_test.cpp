#include "core/model/keystroke_settings.hpp"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(KeystrokeSettings, EmptyObjectReadsAsDefaults) {
    const KeystrokeSettings k = decodeFromText<KeystrokeSettings>("{}");
    EXPECT_EQ(k, KeystrokeSettings());
    EXPECT_FALSE(k.enabled);
    EXPECT_EQ(k.size, 1.0);
    EXPECT_TRUE(k.disabledEventIDs.empty());
    EXPECT_TRUE(k.disabledCombos.empty());
}

TEST(KeystrokeSettings, SetsCollapseDuplicatesAndFallBackWhole) {
    const KeystrokeSettings k = decodeFromText<KeystrokeSettings>(
        R"({"disabledEventIDs":[3,3,7],"disabledCombos":["Ctrl+S","Ctrl+S","Alt+Tab"],"showSingleKeys":true})");
    EXPECT_EQ(k.disabledEventIDs, (std::set<std::int64_t>{3, 7}));
    EXPECT_EQ(k.disabledCombos, (std::set<std::string>{"Alt+Tab", "Ctrl+S"}));
    EXPECT_TRUE(k.showSingleKeys);

    const KeystrokeSettings bad = decodeFromText<KeystrokeSettings>(
        R"({"disabledEventIDs":[3,1.5],"disabledCombos":"Ctrl+S","enabled":true})");
    EXPECT_TRUE(bad.disabledEventIDs.empty());
    EXPECT_TRUE(bad.disabledCombos.empty());
    EXPECT_TRUE(bad.enabled);
}

TEST(KeystrokeSettings, WritesEveryKeyAndRoundTrips) {
    const Json plain = encodeJson(KeystrokeSettings());
    EXPECT_EQ(plain.size(), 6u);
    EXPECT_EQ(plain.at("disabledEventIDs"), Json::array());

    KeystrokeSettings k;
    k.enabled = true;
    k.showTimeline = true;
    k.size = 0.8;
    k.disabledEventIDs = {12, 2, 40};
    k.disabledCombos = {"Ctrl+Z"};
    const Json json = encodeJson(k);
    EXPECT_EQ(json.at("disabledEventIDs"), Json({2, 12, 40}));
    EXPECT_EQ(decodeFromText<KeystrokeSettings>(encodeJsonText(json)), k);
}

}  // namespace
}  // namespace qm
