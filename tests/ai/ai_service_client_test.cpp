#include "ai/ai_service_client.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "loopback_server.hpp"

namespace qm {
namespace {

using test::FakeClock;
using test::LoopbackServer;
using test::Recorded;
using test::Reply;

OrderedJson sampleRequest() {
    OrderedJson request = OrderedJson::object();
    request["contents"] = OrderedJson::array();
    return request;
}

// The description of what runAIJob throws, or "ok: <text>|<model>".
std::string outcome(AIServiceClient& client) {
    try {
        const auto result = client.runAIJob(false, sampleRequest());
        return "ok: " + result.text + "|" + result.model;
    } catch (const AIMagicError& e) {
        return e.errorDescription();
    }
}

TEST(AIServiceClientTest, ScriptedExchangeProducesTheExactRequestSequence) {
    auto clock = std::make_shared<FakeClock>();
    LoopbackServer server(clock.get());
    int registrations = 0, submissions = 0, polls = 0;
    server.script([&](const Recorded& r) -> Reply {
        if (r.path == "/v1/installs") return {201, ++registrations == 1 ? R"({"token":"T1"})" : R"({"token":"T2"})"};
        if (r.path == "/v1/ai/jobs") return ++submissions == 1 ? Reply{401, "{}"} : Reply{202, R"({"jobId":"J7"})"};
        return ++polls < 3 ? Reply{200, R"({"status":"running"})"}
                           : Reply{200, R"({"status":"done","text":"{\"zooms\":[]}","model":"m-2"})"};
    });
    auto secrets = std::make_shared<MemorySecretStore>();
    AIServiceClient client(test::loopbackEnvironment(server.url(), clock, secrets));
    EXPECT_EQ(outcome(client), "ok: {\"zooms\":[]}|m-2");

    const std::string job = R"({"task":"zooms","request":{"contents":[]}})";
    struct Expected {
        const char* method;
        const char* path;
        std::string body;
        const char* authorization;
        double at;
    };
    const Expected expected[] = {
        {"POST", "/v1/installs", "{}", "", 1000},           {"POST", "/v1/ai/jobs", job, "Bearer T1", 1000},
        {"POST", "/v1/installs", "{}", "", 1000},           {"POST", "/v1/ai/jobs", job, "Bearer T2", 1000},
        {"GET", "/v1/ai/jobs/J7", "", "Bearer T2", 1001.5}, {"GET", "/v1/ai/jobs/J7", "", "Bearer T2", 1003.5},
        {"GET", "/v1/ai/jobs/J7", "", "Bearer T2", 1005.5},
    };
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), std::size(expected));
    for (std::size_t i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(requests[i].method, expected[i].method);
        EXPECT_EQ(requests[i].path, expected[i].path);
        EXPECT_EQ(requests[i].body, expected[i].body);
        EXPECT_EQ(requests[i].authorization, expected[i].authorization);
        EXPECT_DOUBLE_EQ(requests[i].at, expected[i].at);
        EXPECT_EQ(requests[i].userAgent, "Quillmere/1.0.0");
        EXPECT_EQ(requests[i].contentType, "application/json");
    }
    EXPECT_EQ(clock->sleeps, (std::vector<double>{1.5, 2, 2}));
    EXPECT_EQ(secrets->read(AIServiceClient::installTokenKey()), "T2");
}

TEST(AIServiceClientTest, EveryRefusalEndsInItsSentence) {
    struct Case {
        const char* name;
        Reply registration, submission, poll;
        std::string expected;
    };
    const Reply ok201{201, R"({"token":"T"})"}, ok202{202, R"({"jobId":"J"})"};
    const Case cases[] = {
        {"register refused", {500, R"({"error":"Registrations are closed."})"}, ok202, {}, "Registrations are closed."},
        {"register without token", {201, R"({"token":5})"}, ok202, {}, "The AI service returned an error (201). "},
        {"submit 401 twice", ok201, {401, "{}"}, {}, "The AI service returned an error (401). "},
        {"job id a number", ok201, {202, R"({"jobId":12})"}, {}, "The AI service returned an error (202). "},
        {"submit 500, empty error", ok201, {500, R"({"error":""})"}, {}, "The AI service returned an error (500). "},
        {"poll 401", ok201, ok202, {401, "{}"}, "The AI service returned an error (401). "},
        {"done but empty", ok201, ok202, {200, R"({"status":"done","text":""})"},
         "The AI's answer couldn't be used. The answer was empty."},
        {"failed", ok201, ok202, {200, R"({"status":"failed"})"}, "The AI request failed. Try again."},
        {"failed with text", ok201, ok202, {200, R"({"status":"failed","error":"Out of credit."})"}, "Out of credit."},
        {"done without model", ok201, ok202, {200, R"({"status":"done","text":"T"})"}, "ok: T|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto clock = std::make_shared<FakeClock>();
        LoopbackServer server(clock.get());
        server.script([&](const Recorded& r) -> Reply {
            if (r.path == "/v1/installs") return c.registration;
            if (r.path == "/v1/ai/jobs") return c.submission;
            return c.poll;
        });
        AIServiceClient client(test::loopbackEnvironment(server.url(), clock));
        EXPECT_EQ(outcome(client), c.expected);
    }
}

TEST(AIServiceClientTest, SubmissionRefusedTwiceRegistersOnceMore) {
    auto clock = std::make_shared<FakeClock>();
    LoopbackServer server(clock.get());
    server.script([](const Recorded& r) -> Reply {
        return r.path == "/v1/installs" ? Reply{201, R"({"token":"T"})"} : Reply{401, "{}"};
    });
    AIServiceClient client(test::loopbackEnvironment(server.url(), clock));
    outcome(client);
    std::vector<std::string> paths;
    for (const auto& r : server.requests()) paths.push_back(r.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"/v1/installs", "/v1/ai/jobs", "/v1/installs", "/v1/ai/jobs"}));
}

TEST(AIServiceClientTest, DeadlineIsJudgedOnlyAfterUnfinishedAnswers) {
    auto clock = std::make_shared<FakeClock>();
    LoopbackServer server(clock.get());
    server.script([](const Recorded& r) -> Reply {
        if (r.path == "/v1/installs") return {201, R"({"token":"T"})"};
        if (r.path == "/v1/ai/jobs") return {202, R"({"jobId":"J"})"};
        return {200, R"({"status":"running"})"};
    });
    AIServiceClient client(test::loopbackEnvironment(server.url(), clock));
    EXPECT_EQ(outcome(client), "The AI took too long to answer. Try again.");
    // Polls at 1.5, 3.5 ... 239.5 and one more after the deadline's last wait.
    const auto requests = server.requests();
    EXPECT_EQ(requests.size(), 2u + 121u);
    EXPECT_DOUBLE_EQ(requests.back().at, 1241.5);

    // A "done" that arrives long after the deadline is still taken.
    server.script([&](const Recorded& r) -> Reply {
        if (r.path == "/v1/ai/jobs") return {202, R"({"jobId":"J"})"};
        clock->time += 250;  // a very slow last poll
        return {200, R"({"status":"done","text":"late","model":"m"})"};
    });
    EXPECT_EQ(outcome(client), "ok: late|m");
}

TEST(AIServiceClientTest, CancellationDuringAWaitReachesTheCaller) {
    auto clock = std::make_shared<FakeClock>();
    clock->onSleep = [] { throw CancellationError(); };
    LoopbackServer server(clock.get());
    server.script([](const Recorded& r) -> Reply {
        if (r.path == "/v1/installs") return {201, R"({"token":"T"})"};
        return {202, R"({"jobId":"J"})"};
    });
    AIServiceClient client(test::loopbackEnvironment(server.url(), clock));
    EXPECT_THROW(client.runAIJob(true, sampleRequest()), CancellationError);
}

TEST(AIServiceClientTest, AnUnreachableServiceSaysSo) {
    auto clock = std::make_shared<FakeClock>();
    std::string closedURL;
    {
        LoopbackServer gone(clock.get());
        closedURL = gone.url();
    }
    AIServiceClient offline(test::loopbackEnvironment(closedURL, clock));
    EXPECT_EQ(outcome(offline), "Couldn\u2019t reach Quillmere\u2019s AI service. Check your internet connection.");
}

// A hostile or broken service: its redirects are never followed, so neither the job nor the
// token travels anywhere else, and an answer too long for the small JSON it should be is
// never held whole.
TEST(AIServiceClientTest, AHostileServiceIsNeitherFollowedNorHeldWhole) {
    auto clock = std::make_shared<FakeClock>();
    LoopbackServer other(clock.get());
    other.script([](const Recorded& r) -> Reply {
        if (r.path == "/v1/installs") return {201, R"({"token":"OTHER"})"};
        if (r.path == "/v1/ai/jobs") return {202, R"({"jobId":"J"})"};
        return {200, R"({"status":"done","text":"x"})"};
    });
    const std::string huge(5u << 20, ' ');
    struct Case {
        const char* name;
        const char* at;  // the request answered badly: installs, jobs or poll
        Reply reply;
        std::string expected;
    };
    // Reached, but what it sent cannot be an answer: said as such, not as a lost connection.
    const std::string oversize = std::string(AIProtocol::oversizeAnswerText);
    const Case cases[] = {
        {"307 on the job to another host", "/v1/ai/jobs", {307, other.url("127.0.0.2") + "v1/ai/jobs"},
         "The AI service returned an error (307). "},
        {"308 on the job to another port", "/v1/ai/jobs", {308, other.url() + "v1/ai/jobs"},
         "The AI service returned an error (308). "},
        {"302 on a poll", "/v1/ai/jobs/J", {302, other.url("localhost") + "v1/ai/jobs/J"},
         "The AI service returned an error (302). "},
        {"301 on the registration", "/v1/installs", {301, other.url() + "v1/installs"},
         "The AI service returned an error (301). "},
        {"303 to a file", "/v1/ai/jobs/J", {303, "file:///etc/passwd"}, "The AI service returned an error (303). "},
        {"307 to plain http elsewhere", "/v1/ai/jobs", {307, "http://127.0.0.1:1/v1/ai/jobs"},
         "The AI service returned an error (307). "},
        {"a 5 MB answer to the registration", "/v1/installs", {201, R"({"token":"T")" + huge + "}"}, oversize},
        {"a 5 MB answer to a poll", "/v1/ai/jobs/J", {200, R"({"status":"done","text":"x")" + huge + "}"}, oversize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer service(clock.get());
        service.script([&](const Recorded& r) -> Reply {
            if (r.path == c.at) return c.reply;
            if (r.path == "/v1/installs") return {201, R"({"token":"SECRET"})"};
            if (r.path == "/v1/ai/jobs") return {202, R"({"jobId":"J"})"};
            return {200, R"({"status":"done","text":"fine"})"};
        });
        AIServiceClient client(test::loopbackEnvironment(service.url(), clock));
        EXPECT_EQ(outcome(client), c.expected);
        EXPECT_TRUE(other.requests().empty());
    }
}

TEST(AIServiceClientTest, ABaseAddressWithAPathKeepsIt) {
    auto clock = std::make_shared<FakeClock>();
    LoopbackServer server(clock.get());
    server.script([](const Recorded& r) -> Reply {
        if (r.path == "/proxy/ai/v1/installs") return {201, R"({"token":"T"})"};
        if (r.path == "/proxy/ai/v1/ai/jobs") return {202, R"({"jobId":"J 1/2"})"};
        if (r.target == "/proxy/ai/v1/ai/jobs/J%201%2F2") return {200, R"({"status":"done","text":"x"})"};
        return {404, "{}"};
    });
    AIServiceClient client(test::loopbackEnvironment(server.url() + "proxy/ai", clock));
    EXPECT_EQ(outcome(client), "ok: x|");
}

TEST(AIServiceClientTest, StoredTokensThatAreEmptyOrNotTextRegisterAnew) {
    for (const std::string& stored : {std::string(), std::string("\xff\xfe")}) {
        auto clock = std::make_shared<FakeClock>();
        LoopbackServer server(clock.get());
        server.script([](const Recorded&) -> Reply { return {201, R"({"token":"NEW"})"}; });
        auto secrets = std::make_shared<MemorySecretStore>();
        secrets->store(AIServiceClient::installTokenKey(), "label", stored);
        AIServiceClient client(test::loopbackEnvironment(server.url(), clock, secrets));
        EXPECT_EQ(client.ensureInstallToken(), "NEW");
        EXPECT_EQ(server.requests().size(), 1u);
    }
}

TEST(AIServiceClientTest, WithoutASecretServiceTheTokenStaysInMemoryAndOffDisk) {
    const auto home = std::filesystem::temp_directory_path() / ("qm-ai-home-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (home / "no-bus").string()).c_str(), 1);

    auto clock = std::make_shared<FakeClock>();
    LoopbackServer server(clock.get());
    int polls = 0;
    server.script([&](const Recorded& r) -> Reply {
        if (r.path == "/v1/installs") return {201, R"({"token":"MEM"})"};
        if (r.path == "/v1/ai/jobs") return {202, R"({"jobId":"J"})"};
        return ++polls < 3 ? Reply{200, "{}"} : Reply{200, R"({"status":"done","text":"t"})"};
    });
    auto secrets = std::make_shared<SystemSecretStore>();
    AIServiceClient client(test::loopbackEnvironment(server.url(), clock, secrets));
    EXPECT_EQ(outcome(client), "ok: t|");
    EXPECT_FALSE(secrets->serviceAnswered());
    int registrations = 0;
    for (const auto& r : server.requests()) registrations += r.path == "/v1/installs";
    EXPECT_EQ(registrations, 1);  // the polls reuse the token kept in memory
    EXPECT_EQ(secrets->read(AIServiceClient::installTokenKey()), "MEM");
    EXPECT_TRUE(std::filesystem::is_empty(home));
    std::filesystem::remove_all(home);
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

TEST(AIServiceSetup, WithoutAnAddressNothingIsSentAndTheUserIsToldWhereToSetOne) {
    auto clock = std::make_shared<test::FakeClock>();
    test::LoopbackServer server(clock.get());
    int requests = 0;
    server.script([&](const test::Recorded&) -> test::Reply {
        ++requests;
        return {500, "{}"};
    });
    AIServiceEnvironment env = test::loopbackEnvironment(server.url(), clock);
    env.baseURL = [] { return std::string(AIProtocol::defaultBaseURL); };
    AIServiceClient client(env);
    EXPECT_EQ(outcome(client), AIProtocol::notSetUpText);
    EXPECT_EQ(requests, 0);
}

TEST(AIServiceSetup, TestingAnAddressSaysWhatHappened) {
    auto clock = std::make_shared<test::FakeClock>();
    test::LoopbackServer server(clock.get());
    std::vector<std::string> paths;
    server.script([&](const test::Recorded& r) -> test::Reply {
        paths.push_back(r.method + " " + r.path);
        return {401, "{}"};
    });
    CurlHttpClient http;
    struct Case {
        std::string address;
        std::string startsWith;
    };
    // A free loopback port: the server's own, closed again.
    std::string closed;
    {
        test::LoopbackServer gone(clock.get());
        closed = gone.url();
    }
    // Something that answers with more than an answer can be is there, but not the service.
    test::LoopbackServer flood(clock.get());
    flood.script([](const test::Recorded&) -> test::Reply { return {200, std::string(5u << 20, ' ')}; });
    for (const Case& c : {Case{"", "Enter the address"}, Case{"http://ai.example.com/", "Use an https:// address"},
                          Case{"https://ai.example.com/?key=1", "Use an https:// address"},
                          Case{server.url(), "Connected: the service answered (HTTP 401)."},
                          Case{closed, "Couldn\u2019t reach this address: "},
                          Case{flood.url(), "Something answered at this address, but not as the AI service does: the "
                                            "answer was longer than 4 MB."}}) {
        const std::string answer = testAIServiceConnection(http, c.address);
        EXPECT_EQ(answer.substr(0, c.startsWith.size()), c.startsWith) << c.address << ": " << answer;
    }
    EXPECT_EQ(paths, (std::vector<std::string>{"GET /v1/ai/jobs"})) << "one plain request, and only to a usable address";
}

}  // namespace
}  // namespace qm
