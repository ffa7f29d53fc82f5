#pragma once
// The wire protocol of the AI service, as far as it can be judged without a network: the
// fixed paths, texts and keys, the service address rules, the job body and the verdicts on
// the service's answers.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/ai/ai_error.hpp"

namespace qm {

// JSON whose objects keep the order their keys were added in.
using OrderedJson = nlohmann::ordered_json;

namespace AIProtocol {

inline constexpr std::string_view registerPath = "v1/installs";
inline constexpr std::string_view jobsPath = "v1/ai/jobs";
inline constexpr double requestTimeout = 60;
inline constexpr double jobDeadline = 240;
inline constexpr double firstPollDelay = 1.5;
inline constexpr double pollInterval = 2;

// Where the install token is kept.
inline constexpr std::string_view tokenService = "org.quillmere.Quillmere.api";
inline constexpr std::string_view tokenAccount = "install-token";
inline constexpr std::string_view tokenLabel = "Quillmere AI service";

// The stand-in address used until the user names a service: the setting and
// QUILLMERE_API_URL replace it. No request is ever sent to it.
inline constexpr std::string_view defaultBaseURL = "https://ai.quillmere.example/";
inline constexpr std::string_view notSetUpText =
    "The AI service isn\u2019t set up yet. Add its address in Settings \u203A AI.";

inline constexpr std::string_view unreachableText =
    "Couldn\u2019t reach Quillmere\u2019s AI service. Check your internet connection.";
inline constexpr std::string_view emptyAnswerText = "The answer was empty.";
// An answer larger than any answer can be: cut off, not used.
inline constexpr std::string_view oversizeAnswerText =
    "The AI service sent an answer larger than an answer can be, so it was not used. Try again later.";
inline constexpr std::string_view failedText = "The AI request failed. Try again.";
inline constexpr std::string_view tooLateText = "The AI took too long to answer. Try again.";

// True for an absolute http or https URL with a host and without query or fragment, whose
// scheme is https, or http towards a loopback host (127.0.0.0/8, ::1, localhost).
bool isUsableBaseURL(std::string_view url);
// True for "localhost", an address of 127.0.0.0/8 and "::1" (with or without brackets).
bool isLoopbackHost(std::string_view host);
// The URL's host (without brackets and port), or none when it is not an http(s) URL.
std::optional<std::string> hostOf(std::string_view url);

// Who receives a request, as a consent question names it: "the AI service at HOST (Settings ›
// AI)" for the address in use, or only "the AI service" when it has no host.
std::string recipientText(std::string_view baseURL);

// The address to use: `environment` when set and usable, else `setting` when usable, else the
// built-in address.
std::string resolveBaseURL(const std::optional<std::string>& setting, const std::optional<std::string>& environment);

// The base with `path` appended as path components behind the base's own path.
std::string joinURL(std::string_view base, std::string_view path);

// The poll path of a job: "v1/ai/jobs/" + the identifier as one percent-encoded component.
std::string pollPath(std::string_view jobId);

// "User-Agent" for a program version ("?" when the version is empty).
std::string userAgent(std::string_view version);

// The compact job object: {"task": "chapters"|"zooms", "request": <request>}.
std::string jobBody(bool chapters, const OrderedJson& request);

// An answer body as an object; a body that does not parse, or is no object, is empty.
nlohmann::json answerObject(std::string_view body);
// The key's value when it is a string.
std::optional<std::string> stringValue(const nlohmann::json& object, std::string_view key);

// The error for an answer the client does not accept: the body's non-empty "error" string as
// a service error, else an HTTP error with the status and an empty message.
AIMagicError aiServiceError(int status, std::string_view body);

// The result of a finished job.
struct AIJobResult {
    std::string text;
    std::string model;
    friend bool operator==(const AIJobResult&, const AIJobResult&) = default;
};

// The verdict on one poll's answer: a result, or none while the job still runs. Throws
// AIMagicError for a refused poll, a failed job and an empty answer.
std::optional<AIJobResult> judgePoll(int status, std::string_view body);

}  // namespace AIProtocol

}  // namespace qm
