#pragma once
// One blocking HTTP(S) exchange at a time. Only http and https URLs are spoken and
// redirects are never followed: a redirect is returned as its status, so nothing a request
// carries (a body, a token) ever travels anywhere but to the address the request named.
// Answers are held in memory only up to `maxBodyBytes`.
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace qm {

struct HttpRequest {
    std::string method = "GET";  // "GET" or "POST"
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<std::string> body;  // sent as is; none for a request without a body
    double timeoutSeconds = 60;
    std::size_t maxBodyBytes = 4u << 20;  // a longer answer is a transport error
};

struct HttpResponse {
    int status = 0;  // 0 when the answer was not an HTTP answer
    std::string body;
};

// The request never got an answer: no connection, a time-out, a refused protocol.
struct HttpTransportError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// An answer came, longer than `maxBodyBytes`; it was cut off and dropped.
struct HttpAnswerTooLarge : HttpTransportError {
    using HttpTransportError::HttpTransportError;
};

class HttpClient {
public:
    virtual ~HttpClient() = default;
    // Throws HttpTransportError; every HTTP status is returned.
    virtual HttpResponse send(const HttpRequest& request) = 0;
};

// The client of this computer, over libcurl.
class CurlHttpClient final : public HttpClient {
public:
    HttpResponse send(const HttpRequest& request) override;
};

}  // namespace qm
