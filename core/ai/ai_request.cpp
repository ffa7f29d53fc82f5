#include "core/ai/ai_request.hpp"

#include "core/model/text_cleaning.hpp"

#include <cstdio>

namespace qm::AIRequest {

std::string base64(std::string_view bytes) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
    }
    const std::size_t left = bytes.size() - i;
    if (left > 0) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (left == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += left == 2 ? alphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::size_t base64Size(const std::vector<AIFrame>& frames) {
    std::size_t size = 0;
    for (const AIFrame& frame : frames) size += 4 * ((frame.jpeg.size() + 2) / 3);
    return size;
}

std::vector<AIFrame> fitFramesToBudget(std::vector<AIFrame> frames, std::size_t maxBytes,
                                       const JpegReencoder& reencode) {
    for (const double quality : reencodeQualities) {
        if (base64Size(frames) <= maxBytes) break;
        for (AIFrame& frame : frames) {
            if (!reencode) continue;
            if (auto smaller = reencode(frame.jpeg, quality); smaller && !smaller->empty()) frame.jpeg = std::move(*smaller);
        }
    }
    while (base64Size(frames) > maxBytes && frames.size() > 4) {
        std::vector<AIFrame> kept;
        kept.reserve((frames.size() + 1) / 2);
        for (std::size_t i = 0; i < frames.size(); i += 2) kept.push_back(std::move(frames[i]));
        frames = std::move(kept);
    }
    return frames;
}

OrderedJson makeRequest(const std::string& prompt, const std::vector<AIFrame>& frames, double temperature,
                        const OrderedJson& schema) {
    OrderedJson parts = OrderedJson::array();
    parts.push_back(OrderedJson{{"text", prompt}});
    for (const AIFrame& frame : frames) {
        char label[64];
        std::snprintf(label, sizeof label, "Frame at t=%.2fs", frame.time);
        parts.push_back(OrderedJson{{"text", label}});
        OrderedJson image = OrderedJson::object();
        image["mime_type"] = "image/jpeg";
        image["data"] = base64(frame.jpeg);
        parts.push_back(OrderedJson{{"inline_data", image}});
    }
    OrderedJson content = OrderedJson::object();
    content["role"] = "user";
    content["parts"] = std::move(parts);
    OrderedJson config = OrderedJson::object();
    config["temperature"] = temperature;
    config["responseMimeType"] = "application/json";
    config["responseSchema"] = schema;
    OrderedJson request = OrderedJson::object();
    request["contents"] = OrderedJson::array({content});
    request["generationConfig"] = std::move(config);
    return request;
}

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

std::string stripCodeFence(const std::string& bytes) {
    if (!isValidUtf8(bytes)) return bytes;
    std::size_t first = 0, last = bytes.size();
    while (first < last && isBlank(bytes[first])) ++first;
    while (last > first && isBlank(bytes[last - 1])) --last;
    const std::string_view trimmed(bytes.data() + first, last - first);
    if (trimmed.substr(0, 3) != "```") return bytes;
    const auto open = trimmed.find('{');
    const auto close = trimmed.rfind('}');
    if (open == std::string_view::npos || close == std::string_view::npos || open > close) return bytes;
    return std::string(trimmed.substr(open, close - open + 1));
}

}  // namespace qm::AIRequest
