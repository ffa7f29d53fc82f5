// The record stream of the kernel's input devices and of the input reader's pipe: whole
// frames from any pieces, what a lost stretch leaves behind, button, wheel and key codes as the
// input logs see them, key repeats, the reader's header and the mapping of time stamps.
#include <gtest/gtest.h>

#include <vector>

#include "platform/input/input_events.hpp"
#include "platform/input/input_reader_client.hpp"

namespace qm {
namespace {

input_event record(double seconds, std::uint16_t type, std::uint16_t code, std::int32_t value) {
    return withStamp(input_event{{}, type, code, value}, static_cast<std::int64_t>(seconds * 1e9 + 0.5));
}
input_event key(double t, std::uint16_t code, std::int32_t value) { return record(t, EV_KEY, code, value); }
input_event report(double t) { return record(t, EV_SYN, SYN_REPORT, 0); }

std::vector<std::uint8_t> bytesOf(const std::vector<input_event>& records) {
    const auto* first = reinterpret_cast<const std::uint8_t*>(records.data());
    return {first, first + records.size() * sizeof(input_event)};
}

// The frames as (type, code, value) lists, reports left out.
using Seen = std::vector<std::vector<std::tuple<int, int, int>>>;
Seen parse(const std::vector<input_event>& records, std::size_t piece = sizeof(input_event), bool finish = true) {
    InputEventParser parser;
    Seen seen;
    const auto handler = [&seen](const InputFrame& frame) {
        EXPECT_EQ(frame.back().type, EV_SYN);
        EXPECT_EQ(frame.back().code, SYN_REPORT);
        seen.emplace_back();
        for (std::size_t i = 0; i + 1 < frame.size(); ++i)
            seen.back().emplace_back(frame[i].type, frame[i].code, frame[i].value);
    };
    const auto bytes = bytesOf(records);
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        parser.feed(std::span(bytes).subspan(at, std::min(piece, bytes.size() - at)), handler);
    if (finish) parser.finish(handler);
    return seen;
}

// A left click with a little motion, a wheel turn and Ctrl+S, as a mouse and a keyboard send them.
std::vector<input_event> session() {
    return {
        record(1.0, EV_REL, REL_X, 4), record(1.0, EV_REL, REL_Y, -2), report(1.0),  // motion only
        key(1.1, BTN_LEFT, 1), record(1.1, EV_MSC, MSC_SCAN, 90001), report(1.1),
        key(1.2, BTN_LEFT, 0), report(1.2),
        record(1.3, EV_REL, REL_WHEEL, -1), record(1.3, EV_REL, REL_WHEEL_HI_RES, -120), report(1.3),
        key(1.4, KEY_LEFTCTRL, 1), report(1.4),
        key(1.5, KEY_S, 1), report(1.5),
        key(1.6, KEY_S, 0), key(1.6, KEY_LEFTCTRL, 0), report(1.6),
    };
}

TEST(InputEventParser, WholeFramesFromAnyPieces) {
    const Seen expected = {
        {{EV_KEY, BTN_LEFT, 1}},
        {{EV_KEY, BTN_LEFT, 0}},
        {{EV_REL, REL_WHEEL, -1}},
        {{EV_KEY, KEY_LEFTCTRL, 1}},
        {{EV_KEY, KEY_S, 1}},
        {{EV_KEY, KEY_S, 0}, {EV_KEY, KEY_LEFTCTRL, 0}},
    };
    // One byte at a time, pieces that split records and reports anywhere, all at once.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{5}, std::size_t{7}, sizeof(input_event) - 1,
                                    sizeof(input_event) + 3, std::size_t{4096}})
        EXPECT_EQ(parse(session(), piece), expected) << "pieces of " << piece;
}

TEST(InputEventParser, AStreamThatEndsMidFrameOrMidRecord) {
    std::vector<input_event> records = {key(1.0, KEY_A, 1), report(1.0), key(1.1, KEY_A, 0)};
    EXPECT_EQ(parse(records), (Seen{{{EV_KEY, KEY_A, 1}}, {{EV_KEY, KEY_A, 0}}}));
    EXPECT_EQ(parse(records, sizeof(input_event), false), (Seen{{{EV_KEY, KEY_A, 1}}}));
    // Half a record at the end is no record.
    InputEventParser parser;
    int frames = 0;
    const auto bytes = bytesOf({key(1.0, KEY_B, 1)});
    parser.feed(std::span(bytes).first(sizeof(input_event) / 2), [&](const InputFrame&) { ++frames; });
    parser.finish([&](const InputFrame&) { ++frames; });
    EXPECT_EQ(frames, 0);
}

TEST(InputEventParser, ADropLetsGoOfEverythingHeldAndSkipsToTheNextReport) {
    InputEventParser parser;
    std::vector<InputFrame> frames;
    const std::vector<input_event> records = {
        key(1.0, KEY_LEFTCTRL, 1), key(1.0, BTN_LEFT, 1), report(1.0),
        key(1.1, KEY_A, 1),                                  // lost with the frame it is in
        record(1.2, EV_SYN, SYN_DROPPED, 0),
        key(1.3, KEY_B, 1), key(1.3, KEY_LEFTCTRL, 0), report(1.3),  // after the drop: thrown away
        key(1.4, KEY_C, 2), report(1.4),                     // still held through the drop: a press
        key(1.5, KEY_C, 2), report(1.5),                     // then its repeats
        key(1.6, KEY_B, 0), report(1.6),                     // a release of a key not held
        key(1.7, KEY_C, 0), report(1.7),
    };
    const auto bytes = bytesOf(records);
    parser.feed(bytes, [&](const InputFrame& frame) { frames.push_back(frame); });
    EXPECT_EQ(parser.drops(), 1u);
    ASSERT_EQ(frames.size(), 5u);
    // The held Ctrl and button are let go at the drop's time.
    ASSERT_EQ(frames[1].size(), 3u);
    EXPECT_EQ(frames[1][0].code, KEY_LEFTCTRL);
    EXPECT_EQ(frames[1][1].code, BTN_LEFT);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(frames[1][i].value, 0);
        EXPECT_EQ(stampNanos(frames[1][i]), 1'200'000'000);
    }
    EXPECT_EQ(frames[2][0].code, KEY_C);
    EXPECT_EQ(frames[2][0].value, 1);
    EXPECT_EQ(frames[3][0].value, 2);
    EXPECT_EQ(frames[4][0].code, KEY_C);
    EXPECT_EQ(frames[4][0].value, 0);
}

TEST(InputEventParser, KeyRepeatsStayRepeatsWhileHeld) {
    const std::vector<input_event> records = {key(1.0, KEY_X, 1), report(1.0), key(1.5, KEY_X, 2), report(1.5),
                                              key(1.53, KEY_X, 2), report(1.53), key(1.6, KEY_X, 0), report(1.6),
                                              key(1.7, KEY_X, 7), report(1.7)};  // no such value
    EXPECT_EQ(parse(records), (Seen{{{EV_KEY, KEY_X, 1}}, {{EV_KEY, KEY_X, 2}}, {{EV_KEY, KEY_X, 2}}, {{EV_KEY, KEY_X, 0}}}));
}

TEST(EvdevTranslator, ButtonWheelAndKeyCodes) {
    const Point2 pointer{640, 360};
    EvdevTranslator translator(KeyNames::make(KeyboardLayout{}), [pointer] { return pointer; });
    struct Case {
        const char* name;
        input_event in;
        std::vector<std::pair<RawInput::Kind, std::uint32_t>> out;
    };
    using K = RawInput::Kind;
    const Case cases[] = {
        {"left press", key(2, BTN_LEFT, 1), {{K::buttonDown, 1}}},
        {"left release", key(2, BTN_LEFT, 0), {{K::buttonUp, 1}}},
        {"right", key(2, BTN_RIGHT, 1), {{K::buttonDown, 3}}},
        {"middle", key(2, BTN_MIDDLE, 1), {{K::buttonDown, 2}}},
        {"back", key(2, BTN_SIDE, 1), {{K::buttonDown, 8}}},
        {"forward", key(2, BTN_EXTRA, 1), {{K::buttonDown, 9}}},
        {"wheel up", record(2, EV_REL, REL_WHEEL, 1), {{K::buttonDown, 4}}},
        {"wheel down two steps", record(2, EV_REL, REL_WHEEL, -2), {{K::buttonDown, 5}, {K::buttonDown, 5}}},
        {"wheel right", record(2, EV_REL, REL_HWHEEL, 1), {{K::buttonDown, 7}}},
        {"wheel left", record(2, EV_REL, REL_HWHEEL, -1), {{K::buttonDown, 6}}},
        {"a key", key(2, KEY_A, 1), {{K::keyDown, KEY_A + 8}}},
        {"a key's repeat", key(2, KEY_A, 2), {{K::keyDown, KEY_A + 8}}},
        {"a key let go", key(2, KEY_A, 0), {{K::keyUp, KEY_A + 8}}},
        {"a media key", key(2, KEY_PLAYPAUSE, 1), {{K::keyDown, KEY_PLAYPAUSE + 8}}},
        {"a touch is no click", key(2, BTN_TOUCH, 1), {}},
        {"a pen is no click", key(2, BTN_TOOL_PEN, 1), {}},
        {"a joystick's trigger", key(2, BTN_TRIGGER, 1), {}},
    };
    for (const auto& c : cases) {
        const auto inputs = translator.translate({c.in, report(2)});
        ASSERT_EQ(inputs.size(), c.out.size()) << c.name;
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            EXPECT_EQ(inputs[i].kind, c.out[i].first) << c.name;
            EXPECT_EQ(inputs[i].detail, c.out[i].second) << c.name;
            EXPECT_EQ(inputs[i].host, 2'000'000'000) << c.name;
            const bool button = inputs[i].kind == K::buttonDown || inputs[i].kind == K::buttonUp;
            EXPECT_EQ(inputs[i].position, button ? std::optional<Point2>(pointer) : std::nullopt) << c.name;
        }
    }
    // Keys carry their unshifted symbol.
    EXPECT_EQ(translator.translate({key(2, KEY_A, 1), report(2)}).front().keysym, std::uint32_t{'a'});
    EXPECT_EQ(translator.translate({key(2, KEY_LEFTCTRL, 1), report(2)}).front().keysym, 0xffe3u);
}

TEST(InputTimeMapping, StampsRealtimeAndReplays) {
    // Microseconds survive the round trip; a stamp before the clock's start is none.
    const input_event stamped = withStamp(key(0, KEY_A, 1), 1'234'567'891'000);
    EXPECT_EQ(stamped.input_event_sec, 1234);
    EXPECT_EQ(stamped.input_event_usec, 567891);
    EXPECT_EQ(stampNanos(stamped), 1'234'567'891'000);
    EXPECT_EQ(stampNanos(withStamp(stamped, -5)), 0);
    // A wall-clock stamp lands as far before "now" on the monotonic clock as it was before
    // "now" on the wall clock.
    const std::int64_t realtimeNow = 1'700'000'000'000'000'000, monotonicNow = 5'000'000'000;
    EXPECT_EQ(monotonicFromRealtime(realtimeNow - 250'000'000, realtimeNow, monotonicNow), 4'750'000'000);
    // A replay puts the first record on the take's start and keeps the offsets of the others;
    // one stamped before the first falls on the start.
    ReplaySchedule schedule(9'000'000'000);
    EXPECT_EQ(schedule.hostFor(1'700'000'000'000'000'000), 9'000'000'000);
    EXPECT_EQ(schedule.hostFor(1'700'000'001'500'000'000), 10'500'000'000);
    EXPECT_EQ(schedule.hostFor(1'699'999'999'000'000'000), 9'000'000'000);
}

TEST(InputReaderHeader, RoundTripAndRefusals) {
    const InputReaderHeader header{1, 2};
    const auto bytes = header.encode();
    EXPECT_EQ(InputReaderHeader::decode(bytes), header);
    auto wrongMagic = bytes;
    wrongMagic[0] = 'X';
    EXPECT_FALSE(InputReaderHeader::decode(wrongMagic));
    auto wrongVersion = bytes;
    wrongVersion[4] = 2;
    EXPECT_FALSE(InputReaderHeader::decode(wrongVersion));
    EXPECT_FALSE(InputReaderHeader::decode(std::span(bytes).first(8)));
}

}  // namespace
}  // namespace qm
