#pragma once
// What both AI planners share: the still frames they send, the upload budget the frames are
// fitted into, the request object, and how the service's answer text becomes a plan.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ai/ai_error.hpp"
#include "core/ai/ai_protocol.hpp"
#include "core/model/json_coding.hpp"
#include "core/model/text_cleaning.hpp"

namespace qm {

// A still of the recording: the source time it shows and its JPEG bytes.
struct AIFrame {
    double time = 0;
    std::string jpeg;
    friend bool operator==(const AIFrame&, const AIFrame&) = default;
};

namespace AIRequest {

// Every request's images fit into this many Base64 characters.
inline constexpr std::size_t uploadBudget = 4'500'000;
// The JPEG qualities tried, in order, before frames are dropped.
inline constexpr double reencodeQualities[] = {0.45, 0.32, 0.22};

// Standard alphabet, padded, no line breaks.
std::string base64(std::string_view bytes);
// The Base64 length of every frame's JPEG, summed.
std::size_t base64Size(const std::vector<AIFrame>& frames);

// Decodes JPEG bytes and encodes them again at a quality (0...1); none when either fails.
using JpegReencoder = std::function<std::optional<std::string>(const std::string& jpeg, double quality)>;

// Lowers the quality pass by pass while the list is over the budget, then halves the list
// (keeping the frames at even positions) while it holds more than 4 frames and is still over.
// Returns the list at which the rules stop, within the budget whenever they can reach it.
std::vector<AIFrame> fitFramesToBudget(std::vector<AIFrame> frames, std::size_t maxBytes,
                                       const JpegReencoder& reencode);

// {"contents": [{"role": "user", "parts": [prompt, then per frame its label and image]}],
//  "generationConfig": {"temperature", "responseMimeType", "responseSchema"}}.
OrderedJson makeRequest(const std::string& prompt, const std::vector<AIFrame>& frames, double temperature,
                        const OrderedJson& schema);

// The JSON object inside a Markdown code fence, or the bytes as received.
std::string stripCodeFence(const std::string& bytes);

// The answer text decoded as a plan; an answer that does not decode fails as
// AIMagicError::noAnswer with the decoder's description.
template <class Plan>
Plan decodeAnswer(const std::string& text) {
    try {
        return JsonCodec<Plan>::decode(parseJsonText(stripCodeFence(text), "the answer"));
    } catch (const AIMagicError&) {
        throw;
    } catch (const std::exception& e) {
        throw AIMagicError::noAnswer(asSentence(e.what()));
    }
}

}  // namespace AIRequest

}  // namespace qm
