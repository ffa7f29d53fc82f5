#include "platform/net/http_client.hpp"

#include <curl/curl.h>

#include <cstdint>
#include <memory>
#include <string>
#include <mutex>

namespace qm {

namespace {

void initialiseOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Body {
    std::string* text;
    std::size_t limit;
    bool tooLong = false;
};

std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* target) {
    auto* body = static_cast<Body*>(target);
    const std::size_t n = size * count;
    if (body->text->size() + n > body->limit) {
        body->tooLong = true;
        return 0;  // ends the transfer
    }
    body->text->append(data, n);
    return n;
}

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

HttpResponse CurlHttpClient::send(const HttpRequest& request) {
    initialiseOnce();
    std::unique_ptr<CURL, CurlDeleter> handle(curl_easy_init());
    if (!handle) throw HttpTransportError("the HTTP library could not start");
    CURL* curl = handle.get();

    std::unique_ptr<curl_slist, SlistDeleter> headers;
    for (const auto& [name, value] : request.headers) {
        const std::string line = name + ": " + value;
        curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
        if (!grown) throw HttpTransportError("the HTTP library ran out of memory");
        headers.release();
        headers.reset(grown);
    }
    // No "Expect: 100-continue" round trip for bodies.
    if (request.body) {
        curl_slist* grown = curl_slist_append(headers.get(), "Expect:");
        if (grown) {
            headers.release();
            headers.reset(grown);
        }
    }

    HttpResponse response;
    const long timeoutMs = static_cast<long>(request.timeoutSeconds * 1000);
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect is answered with its status: following one would post the whole request,
    // and possibly from https to plain http, to a place the caller never named.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_UNRESTRICTED_AUTH, 0L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    Body body{&response.body, request.maxBodyBytes};
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    if (request.maxBodyBytes <= static_cast<std::size_t>(INT64_MAX))
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBodyBytes));
    if (request.method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        static const char empty[] = "";
        const char* data = request.body ? request.body->data() : empty;
        const std::size_t size = request.body ? request.body->size() : 0;
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(size));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, data);
    } else if (request.method != "GET") {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }

    const CURLcode code = curl_easy_perform(curl);
    if (body.tooLong || code == CURLE_FILESIZE_EXCEEDED) {
        throw HttpAnswerTooLarge("the answer was longer than " + std::to_string(request.maxBodyBytes >> 20) + " MB");
    }
    if (code != CURLE_OK) throw HttpTransportError(curl_easy_strerror(code));
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    response.status = static_cast<int>(status);
    return response;
}

}  // namespace qm
