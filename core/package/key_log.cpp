#include "core/package/key_log.hpp"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <exception>
#include <memory>
#include <utility>

#include "core/package/file_io.hpp"
#include "core/package/json_lines.hpp"

namespace qm {
namespace {

bool holds(const std::vector<std::string>& mods, std::string_view name) {
    return std::find(mods.begin(), mods.end(), name) != mods.end();
}

std::string asciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string toUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Number of user-perceived characters (grapheme clusters), counting no further than two.
int characterCountUpToTwo(const icu::UnicodeString& text) {
    if (text.isEmpty()) return 0;
    // One iterator per thread: making one costs far more than using it.
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(it) : nullptr;
    }();
    if (!iterator) return text.countChar32(0, 3) > 1 ? 2 : 1;
    iterator->setText(text);
    int count = 0;
    iterator->first();
    while (count < 2 && iterator->next() != icu::BreakIterator::DONE) ++count;
    return count;
}

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// First character of each white-space separated word upper case, the rest lower case.
std::string capitalized(const icu::UnicodeString& text) {
    icu::UnicodeString out;
    bool atWordStart = true;
    for (int32_t i = 0; i < text.length();) {
        const UChar32 c = text.char32At(i);
        const int32_t next = text.moveIndex32(i, 1);
        icu::UnicodeString piece(text, i, next - i);
        if (u_isWhitespace(c)) {
            atWordStart = true;
        } else if (atWordStart) {
            piece.toUpper(icu::Locale::getRoot());
            atWordStart = false;
        } else {
            piece.toLower(icu::Locale::getRoot());
        }
        out += piece;
        i = next;
    }
    return toUtf8(out);
}

}  // namespace

bool KeyEvent::hasCommandModifier() const {
    return holds(mods, "cmd") || holds(mods, "ctrl") || holds(mods, "alt");
}

std::string KeyEvent::label() const {
    std::string out;
    if (holds(mods, "ctrl")) out += "Ctrl+";
    if (holds(mods, "alt")) out += "Alt+";
    if (holds(mods, "shift")) out += "Shift+";
    if (holds(mods, "cmd")) out += "Super+";
    return out + glyph(key);
}

std::string KeyEvent::combo() const {
    std::string out;
    for (const char* name : {"ctrl", "alt", "shift", "cmd", "fn"}) {
        if (!holds(mods, name)) continue;
        out += name;
        out += '+';
    }
    if (isAscii(key)) return out + asciiLower(key);
    icu::UnicodeString lower = icu::UnicodeString::fromUTF8(key);
    lower.toLower(icu::Locale::getRoot());
    return out + toUtf8(lower);
}

std::string KeyEvent::glyph(std::string_view key) {
    static const std::array<std::pair<std::string_view, std::string_view>, 17> symbols{{
        {"return", "\u21A9"},        {"enter", "\u21A9"},    {"esc", "\u238B"},      {"escape", "\u238B"},
        {"tab", "\u21E5"},           {"space", "Space"},     {"delete", "\u232B"},   {"backspace", "\u232B"},
        {"forwarddelete", "\u2326"}, {"left", "\u2190"},     {"right", "\u2192"},    {"up", "\u2191"},
        {"down", "\u2193"},          {"home", "\u2196"},     {"end", "\u2198"},      {"pageup", "\u21DE"},
        {"pagedown", "\u21DF"},
    }};
    const std::string lower = asciiLower(key);
    for (const auto& [name, text] : symbols)
        if (name == lower) return std::string(text);
    if (isAscii(key)) {
        // The common case needs no Unicode tables (a CR LF pair is one character too).
        std::string out(key);
        if (out.size() == 1 || out == "\r\n") {
            for (char& c : out)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            return out;
        }
        return capitalized(icu::UnicodeString::fromUTF8(icu::StringPiece(key.data(), static_cast<int32_t>(key.size()))));
    }
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(key.data(), static_cast<int32_t>(key.size())));
    if (characterCountUpToTwo(text) == 1) {
        text.toUpper(icu::Locale::getRoot());
        return toUtf8(text);
    }
    return capitalized(text);
}

Json JsonCodec<KeyEvent>::encode(const KeyEvent& v) {
    return JsonWriter()
        .set("t", v.t)
        .set("key", v.key)
        .set("code", v.code)
        .set("mods", v.mods)
        .set("repeat", v.repeat)
        .take();
}

KeyEvent JsonCodec<KeyEvent>::decode(const Json& j) {
    JsonReader r(j, "A key event");
    KeyEvent e;
    e.t = r.required<double>("t");
    e.key = r.required<std::string>("key");
    e.code = r.required<std::int64_t>("code");
    e.mods = r.required<std::vector<std::string>>("mods");
    e.repeat = r.required<bool>("repeat");
    return e;
}

namespace KeyLogCodec {

std::optional<std::string> encodeLine(const KeyEvent& event) { return encodeJsonLine(encodeJson(event)); }

std::vector<KeyEvent> decode(std::string_view bytes) { return decodeJsonLines<KeyEvent>(bytes, "the key log"); }

std::vector<KeyEvent> load(const std::filesystem::path& url) {
    return loadJsonLines(url, "the key log", [](std::string_view bytes, std::string_view source) {
        return decodeJsonLines<KeyEvent>(bytes, source);
    });
}

}  // namespace KeyLogCodec

}  // namespace qm
