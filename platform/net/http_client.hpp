#pragma once
// One blocking HTTP(S) exchange at a time. Only http and https URLs are spoken, redirects
// are followed only to http and https, and an "Authorization" header never travels to a
// host other than the one the request named.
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
};

struct HttpResponse {
    int status = 0;  // 0 when the answer was not an HTTP answer
    std::string body;
};

// The request never got an answer: no connection, a time-out, a refused protocol.
struct HttpTransportError : std::runtime_error {
    using std::runtime_error::runtime_error;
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
