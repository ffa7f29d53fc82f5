#include "platform/speech/pronunciation.hpp"

#include <espeak-ng/speak_lib.h>

#include <map>
#include <mutex>
#include <sstream>

namespace qm {

namespace {

// The synthesiser's English phoneme names and the dictionary phones they stand for.
const std::map<std::string, std::string>& phoneTable() {
    static const std::map<std::string, std::string> table{
        // vowels
        {"@", "AH"}, {"@2", "AH"}, {"@5", "AH"}, {"@L", "AH L"}, {"@r", "ER"}, {"3", "ER"}, {"3:", "ER"},
        {"a", "AE"}, {"a#", "AH"}, {"aa", "AE"}, {"A:", "AA"}, {"A@", "AA R"}, {"A#", "AA"}, {"aI", "AY"},
        {"aI@", "AY ER"}, {"aI3", "AY ER"}, {"aU", "AW"}, {"aU@", "AW ER"}, {"e", "EH"}, {"E", "EH"},
        {"E2", "EH"}, {"e@", "EH R"}, {"eI", "EY"}, {"i", "IY"}, {"i:", "IY"}, {"I", "IH"}, {"I2", "IH"},
        {"I#", "IH"}, {"i@", "IH R"}, {"i@3", "IH R"}, {"0", "AA"}, {"O", "AO"}, {"O:", "AO"}, {"O@", "AO R"},
        {"o@", "AO R"}, {"OI", "OY"}, {"oU", "OW"}, {"oU#", "OW"}, {"U", "UH"}, {"u:", "UW"}, {"U@", "UH R"},
        {"V", "AH"},
        // consonants
        {"p", "P"}, {"b", "B"}, {"t", "T"}, {"t#", "T"}, {"d", "D"}, {"d#", "D"}, {"k", "K"}, {"g", "G"},
        {"x", "K"}, {"f", "F"}, {"v", "V"}, {"T", "TH"}, {"D", "DH"}, {"s", "S"}, {"z", "Z"}, {"S", "SH"},
        {"Z", "ZH"}, {"h", "HH"}, {"tS", "CH"}, {"dZ", "JH"}, {"m", "M"}, {"m-", "M"}, {"n", "N"},
        {"n-", "N"}, {"N", "NG"}, {"l", "L"}, {"l-", "L"}, {"r", "R"}, {"w", "W"}, {"j", "Y"},
    };
    return table;
}

std::mutex synthesiserLock;

// The synthesiser, set to US English once; false when its data cannot be loaded.
bool synthesiserReady() {
    static const bool ready = [] {
        if (espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT) < 0) return false;
        return espeak_SetVoiceByName("en-us") == EE_OK || espeak_SetVoiceByName("en") == EE_OK;
    }();
    return ready;
}

}  // namespace

std::string Pronunciation::fromSynthesiserPhonemes(const std::vector<std::string>& phonemes) {
    std::string phones;
    for (std::string phoneme : phonemes) {
        while (!phoneme.empty() && (phoneme.front() == '\'' || phoneme.front() == ',' || phoneme.front() == '='))
            phoneme.erase(phoneme.begin());
        const auto found = phoneTable().find(phoneme);
        if (found == phoneTable().end()) continue;
        if (!phones.empty()) phones += ' ';
        phones += found->second;
    }
    return phones;
}

std::optional<std::string> Pronunciation::of(const std::string& word) {
    std::vector<std::string> phonemes;
    {
        std::lock_guard lock(synthesiserLock);
        if (!synthesiserReady()) return std::nullopt;
        const void* text = word.c_str();
        // One space between phonemes (bits 8-23 name the separator); words come two spaces apart.
        constexpr int separatedAsciiNames = ' ' << 8;
        while (text) {
            const char* out = espeak_TextToPhonemes(&text, espeakCHARS_UTF8, separatedAsciiNames);
            if (!out) break;
            std::istringstream in(out);
            for (std::string phoneme; in >> phoneme;) phonemes.push_back(phoneme);
        }
    }
    std::string phones = fromSynthesiserPhonemes(phonemes);
    if (phones.empty()) return std::nullopt;
    return phones;
}

}  // namespace qm
