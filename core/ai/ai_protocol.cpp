#include "core/ai/ai_protocol.hpp"

#include <algorithm>
#include <cctype>

#include "core/model/json_coding.hpp"

namespace qm::AIProtocol {

namespace {

struct URLParts {
    std::string scheme;  // lower case
    std::string host;    // lower case, without brackets
    std::string_view rest;  // from the path on (may be empty)
};

std::string lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::optional<URLParts> split(std::string_view url) {
    const auto schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos) return std::nullopt;
    URLParts parts;
    parts.scheme = lowered(url.substr(0, schemeEnd));
    if (parts.scheme != "http" && parts.scheme != "https") return std::nullopt;
    const std::string_view afterScheme = url.substr(schemeEnd + 3);
    const auto authorityEnd = afterScheme.find_first_of("/?#");
    std::string_view authority = afterScheme.substr(0, authorityEnd);
    parts.rest = authorityEnd == std::string_view::npos ? std::string_view() : afterScheme.substr(authorityEnd);
    // User information has no place in a service address.
    if (authority.find('@') != std::string_view::npos) return std::nullopt;
    std::string_view host = authority;
    if (!host.empty() && host.front() == '[') {
        const auto close = host.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        const std::string_view after = host.substr(close + 1);
        if (!after.empty() && after.front() != ':') return std::nullopt;
        host = host.substr(1, close - 1);
    } else {
        host = host.substr(0, host.find(':'));
    }
    if (host.empty()) return std::nullopt;
    for (const char c : url)
        if (static_cast<unsigned char>(c) <= ' ' || c == '\\') return std::nullopt;
    parts.host = lowered(host);
    return parts;
}

}  // namespace

bool isLoopbackHost(std::string_view host) {
    std::string h = lowered(host);
    if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
    if (h == "localhost" || h == "::1") return true;
    // 127.a.b.c, four decimal parts of at most 255.
    if (h.rfind("127.", 0) != 0) return false;
    int parts = 0;
    std::size_t start = 0;
    while (start <= h.size()) {
        const auto dot = std::min(h.find('.', start), h.size());
        const std::string_view piece = std::string_view(h).substr(start, dot - start);
        if (piece.empty() || piece.size() > 3 || !std::all_of(piece.begin(), piece.end(), ::isdigit)) return false;
        if (std::stoi(std::string(piece)) > 255) return false;
        ++parts;
        start = dot + 1;
        if (dot == h.size()) break;
    }
    return parts == 4;
}

std::optional<std::string> hostOf(std::string_view url) {
    const auto parts = split(url);
    if (!parts) return std::nullopt;
    return parts->host;
}

bool isUsableBaseURL(std::string_view url) {
    const auto parts = split(url);
    if (!parts) return false;
    if (parts->rest.find_first_of("?#") != std::string_view::npos) return false;
    if (parts->scheme == "https") return true;
    return isLoopbackHost(parts->host);
}

std::string recipientText(std::string_view baseURL) {
    const auto host = hostOf(baseURL);
    if (!host || host->empty()) return "the AI service";
    return "the AI service at " + *host + " (Settings \u203A AI)";
}

std::string resolveBaseURL(const std::optional<std::string>& setting, const std::optional<std::string>& environment) {
    if (environment && isUsableBaseURL(*environment)) return *environment;
    if (setting && isUsableBaseURL(*setting)) return *setting;
    return std::string(defaultBaseURL);
}

std::string joinURL(std::string_view base, std::string_view path) {
    std::string url(base);
    while (!url.empty() && url.back() == '/') url.pop_back();
    // "https://host" with no path of its own still gets one slash before the path.
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    return url + "/" + std::string(path);
}

std::string pollPath(std::string_view jobId) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string path = std::string(jobsPath) + "/";
    for (const char c : jobId) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '-' || c == '.' || c == '_' || c == '~') {
            path += c;
        } else {
            path += '%';
            path += hex[u >> 4];
            path += hex[u & 15];
        }
    }
    return path;
}

std::string userAgent(std::string_view version) {
    return "Quillmere/" + (version.empty() ? std::string("?") : std::string(version));
}

std::string jobBody(bool chapters, const OrderedJson& request) {
    OrderedJson job = OrderedJson::object();
    job["task"] = chapters ? "chapters" : "zooms";
    job["request"] = request;
    return job.dump();
}

nlohmann::json answerObject(std::string_view body) {
    // As deep as any JSON the program reads may nest: a deeper answer is no answer.
    if (jsonNestingDepth(body) > maxJsonNesting) return nlohmann::json::object();
    nlohmann::json parsed = nlohmann::json::parse(body, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return nlohmann::json::object();
    return parsed;
}

std::optional<std::string> stringValue(const nlohmann::json& object, std::string_view key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

AIMagicError aiServiceError(int status, std::string_view body) {
    const auto error = stringValue(answerObject(body), "error");
    if (error && !error->empty()) return AIMagicError::service(*error);
    return AIMagicError::http(status);
}

std::optional<AIJobResult> judgePoll(int status, std::string_view body) {
    if (status != 200) throw aiServiceError(status, body);
    const nlohmann::json answer = answerObject(body);
    const auto state = stringValue(answer, "status");
    if (state == "done") {
        const auto text = stringValue(answer, "text");
        if (!text || text->empty()) throw AIMagicError::noAnswer(std::string(emptyAnswerText));
        return AIJobResult{*text, stringValue(answer, "model").value_or("")};
    }
    if (state == "failed") throw AIMagicError::service(stringValue(answer, "error").value_or(std::string(failedText)));
    return std::nullopt;
}

}  // namespace qm::AIProtocol
