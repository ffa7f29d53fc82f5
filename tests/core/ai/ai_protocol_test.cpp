#include "core/ai/ai_protocol.hpp"

#include <gtest/gtest.h>

namespace qm {
namespace {

using namespace AIProtocol;

TEST(AIMagicErrorTest, DescriptionsAreTheUsersText) {
    EXPECT_EQ(AIMagicError::http(500).errorDescription(), "The AI service returned an error (500). ");
    EXPECT_EQ(AIMagicError::service("Quota used up.").errorDescription(), "Quota used up.");
    EXPECT_EQ(AIMagicError::noAnswer("The answer was empty.").errorDescription(),
              "The AI's answer couldn't be used. The answer was empty.");
    EXPECT_STREQ(AIMagicError::http(202).what(), "The AI service returned an error (202). ");
}

TEST(AIServiceErrorTest, NonEmptyErrorStringWinsOverTheStatus) {
    struct Case {
        int status;
        const char* body;
        AIMagicError expected;
    };
    const Case cases[] = {
        {500, R"({"error": "Service busy."})", AIMagicError::service("Service busy.")},
        {500, R"({"error": ""})", AIMagicError::http(500)},
        {500, R"({"error": 17})", AIMagicError::http(500)},
        {403, "not json at all", AIMagicError::http(403)},
        {400, R"(["error", "x"])", AIMagicError::http(400)},
        {0, "", AIMagicError::http(0)},
    };
    for (const Case& c : cases) EXPECT_EQ(aiServiceError(c.status, c.body), c.expected) << c.body;
}

TEST(JudgePollTest, FinishedFailedAndRunningAnswers) {
    EXPECT_EQ(judgePoll(200, R"({"status":"done","text":"{}","model":"m-1"})"), (AIJobResult{"{}", "m-1"}));
    EXPECT_EQ(judgePoll(200, R"({"status":"done","text":"plan","model":7})"), (AIJobResult{"plan", ""}));
    EXPECT_EQ(judgePoll(200, R"({"status":"done","text":"plan"})"), (AIJobResult{"plan", ""}));
    // Still running: any other status, no status, a body that is no object.
    for (const char* body : {R"({"status":"running"})", R"({"status":3})", "", "[]", "{"})
        EXPECT_EQ(judgePoll(200, body), std::nullopt) << body;

    const auto failure = [](int status, const char* body) -> std::string {
        try {
            judgePoll(status, body);
        } catch (const AIMagicError& e) {
            return e.errorDescription();
        }
        return "no error";
    };
    EXPECT_EQ(failure(200, R"({"status":"done","text":""})"), "The AI's answer couldn't be used. The answer was empty.");
    EXPECT_EQ(failure(200, R"({"status":"done"})"), "The AI's answer couldn't be used. The answer was empty.");
    EXPECT_EQ(failure(200, R"({"status":"failed"})"), "The AI request failed. Try again.");
    EXPECT_EQ(failure(200, R"({"status":"failed","error":""})"), "");
    EXPECT_EQ(failure(200, R"({"status":"failed","error":"Too many frames."})"), "Too many frames.");
    EXPECT_EQ(failure(401, "{}"), "The AI service returned an error (401). ");
    EXPECT_EQ(failure(404, R"({"error":"No such job."})"), "No such job.");
}

TEST(BaseURLTest, OnlyHttpsOrLoopbackHttpIsUsed) {
    struct Case {
        const char* url;
        bool usable;
    };
    const Case cases[] = {
        {"https://ai.example.com", true},
        {"https://ai.example.com/api/", true},
        {"HTTPS://AI.EXAMPLE.COM:8443/x", true},
        {"http://127.0.0.1:8080", true},
        {"http://127.9.8.7/", true},
        {"http://localhost:9000/base", true},
        {"http://[::1]:9000", true},
        {"http://ai.example.com", false},    // a token in the clear over the network
        {"http://127.0.0.1.evil.net", false},
        {"http://127.0.0.256", false},
        {"ftp://127.0.0.1/", false},
        {"file:///etc/passwd", false},
        {"https://user:pw@ai.example.com", false},
        {"https://ai.example.com/?q=1", false},
        {"https://", false},
        {"not a url", false},
        {"https://ai example.com", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isUsableBaseURL(c.url), c.usable) << c.url;

    EXPECT_EQ(resolveBaseURL(std::nullopt, std::nullopt), defaultBaseURL);
    EXPECT_EQ(resolveBaseURL(std::string("https://mine.example/v2"), std::nullopt), "https://mine.example/v2");
    EXPECT_EQ(resolveBaseURL(std::string("https://mine.example"), std::string("http://127.0.0.1:5000/p")),
              "http://127.0.0.1:5000/p");
    // An unusable override falls back, never to plain http on the network.
    EXPECT_EQ(resolveBaseURL(std::nullopt, std::string("::garbage")), defaultBaseURL);
    EXPECT_EQ(resolveBaseURL(std::string("https://mine.example"), std::string("http://ai.example.com")),
              "https://mine.example");
}

// A consent question names the host a request really goes to, never a port, path or account.
TEST(BaseURLTest, TheRecipientIsTheHostInUse) {
    struct Case {
        const char* url;
        const char* recipient;
    };
    const Case cases[] = {
        {"https://ai.example.com/api/", "the AI service at ai.example.com (Settings \u203A AI)"},
        {"HTTPS://AI.EXAMPLE.COM:8443/x", "the AI service at ai.example.com (Settings \u203A AI)"},
        {"http://[::1]:9000", "the AI service at ::1 (Settings \u203A AI)"},
        {"not a url", "the AI service"},
    };
    for (const Case& c : cases) EXPECT_EQ(recipientText(c.url), c.recipient) << c.url;
}

TEST(BaseURLTest, PathsLandBehindTheBasePath) {
    EXPECT_EQ(joinURL("https://a.example", "v1/installs"), "https://a.example/v1/installs");
    EXPECT_EQ(joinURL("https://a.example/", "v1/installs"), "https://a.example/v1/installs");
    EXPECT_EQ(joinURL("http://127.0.0.1:81/proxy/ai/", "v1/ai/jobs"), "http://127.0.0.1:81/proxy/ai/v1/ai/jobs");
    EXPECT_EQ(pollPath("job-42_a.b~"), "v1/ai/jobs/job-42_a.b~");
    // A job identifier is one path component, whatever the service sent.
    EXPECT_EQ(pollPath("../installs?x=1"), "v1/ai/jobs/..%2Finstalls%3Fx%3D1");
}

TEST(JobBodyTest, CompactTaskAndRequestInOrder) {
    OrderedJson request = OrderedJson::object();
    request["b"] = 1;
    request["a"] = "x";
    EXPECT_EQ(jobBody(true, request), R"({"task":"chapters","request":{"b":1,"a":"x"}})");
    EXPECT_EQ(jobBody(false, OrderedJson::object()), R"({"task":"zooms","request":{}})");
    EXPECT_EQ(userAgent("1.0.0"), "Quillmere/1.0.0");
    EXPECT_EQ(userAgent(""), "Quillmere/?");
}

}  // namespace
}  // namespace qm
