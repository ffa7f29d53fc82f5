#include "core/package/cursor_catalog.hpp"

#include <gtest/gtest.h>

namespace qm {
namespace {

CursorCatalog twoEntries() {
    return CursorCatalog{{
        {0, "0.png", {5, 3}, {28, 28}, 4, "abc"},
        {1, "1.png", {12.5, 8}, {24, 30}, 4, ""},
    }};
}

TEST(CursorCatalog, RoundTripsThroughItsJsonForm) {
    const auto catalog = twoEntries();
    const Json json = encodeJson(catalog);
    EXPECT_EQ(json["entries"][1]["hotspot"]["x"], 12.5);
    EXPECT_EQ(json["entries"][0].size(), 6u);
    EXPECT_EQ(decodeFromText<CursorCatalog>(encodeToText(catalog)), catalog);
    EXPECT_EQ(decodeFromText<CursorCatalog>(R"({"entries":[]})"), CursorCatalog{});
}

TEST(CursorCatalog, AnyBadEntryFailsTheWholeCatalog) {
    const char* entry =
        R"({"id":%ID%,"file":"0.png","hotspot":{"x":1,"y":2},"pointSize":{"width":3,"height":4},"pixelScale":4,"fingerprint":"f"})";
    auto withId = [&](const std::string& id) {
        std::string e = entry;
        e.replace(e.find("%ID%"), 4, id);
        return R"({"entries":[)" + e + "]}";
    };
    EXPECT_NO_THROW(decodeFromText<CursorCatalog>(withId("65535")));
    for (const std::string& bad : {withId("70000"), withId("-1"), withId("1.5"), withId("\"1\""),
                                   std::string(R"({"entries":[{"id":0,"file":"0.png","hotspot":{"x":1,"y":2},"pointSize":{"width":3,"height":4},"pixelScale":4}]})"),
                                   std::string(R"({"entries":[{"id":0,"file":"0.png","hotspot":{"x":1},"pointSize":{"width":3,"height":4},"pixelScale":4,"fingerprint":""}]})"),
                                   std::string(R"({"entries":{}})"), std::string(R"({})"), std::string(R"([])")})
        EXPECT_THROW(decodeFromText<CursorCatalog>(bad), DecodeError) << bad;
}

TEST(CursorCatalog, OnlyPlainFileNamesLeadToAnImage) {
    const std::filesystem::path folder = "/pkg/recording/cursors";
    CursorCatalog::Entry entry{3, "3.png", {}, {}, 4, ""};
    EXPECT_EQ(CursorCatalog::imagePath(entry, folder), folder / "3.png");
    for (const char* name : {"", ".", "..", "../../secret.png", "/etc/passwd", "sub/3.png", "a/"}) {
        entry.file = name;
        EXPECT_FALSE(CursorCatalog::imagePath(entry, folder)) << name;
    }
    entry.file = std::string("3.png\0.txt", 10);
    EXPECT_FALSE(CursorCatalog::imagePath(entry, folder));
    for (const char* name : {"..png", "a..b.png", "cursor 1.png"}) EXPECT_TRUE(isPlainFileName(name)) << name;
}

}  // namespace
}  // namespace qm
