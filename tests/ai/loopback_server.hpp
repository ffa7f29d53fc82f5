#pragma once
// A scripted AI service on 127.0.0.1: each request is recorded with the time of a fake clock
// and answered by the next step of a script.
#include <httplib.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ai/ai_service_client.hpp"

namespace qm::test {

struct FakeClock final : AIClock {
    double time = 1000;
    std::vector<double> sleeps;
    std::function<void()> onSleep;
    double now() override { return time; }
    void sleep(double seconds) override {
        sleeps.push_back(seconds);
        if (onSleep) onSleep();
        time += seconds;
    }
};

struct Recorded {
    std::string method;
    std::string path;    // decoded
    std::string target;  // as sent
    std::string body;
    std::string authorization;
    std::string userAgent;
    std::string contentType;
    double at = 0;
};

struct Reply {
    int status = 200;
    std::string body;
};

class LoopbackServer {
public:
    using Script = std::function<Reply(const Recorded&)>;

    explicit LoopbackServer(FakeClock* clock = nullptr) : clock_(clock) {
        const auto handle = [this](const httplib::Request& request, httplib::Response& response) {
            Recorded r{request.method, request.path, request.target, request.body, request.get_header_value("Authorization"),
                       request.get_header_value("User-Agent"), request.get_header_value("Content-Type"),
                       clock_ ? clock_->time : 0};
            Reply reply;
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(r);
                reply = script_ ? script_(r) : Reply{404, ""};
            }
            response.status = reply.status;
            if (reply.status >= 300 && reply.status < 400) response.set_header("Location", reply.body);
            response.set_content(reply.body, "application/json");
        };
        server_.Get(".*", handle);
        server_.Post(".*", handle);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackServer() {
        server_.stop();
        thread_.join();
    }

    void script(Script s) {
        std::lock_guard lock(mutex_);
        script_ = std::move(s);
    }
    std::vector<Recorded> requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    int port() const { return port_; }
    std::string url(const std::string& host = "127.0.0.1") const {
        return "http://" + host + ":" + std::to_string(port_) + "/";
    }

private:
    FakeClock* clock_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    Script script_;
    std::vector<Recorded> requests_;
};

// An environment over the real HTTP client, a memory secret store and a fake clock.
inline AIServiceEnvironment loopbackEnvironment(const std::string& url, std::shared_ptr<FakeClock> clock,
                                                std::shared_ptr<SecretStore> secrets = nullptr) {
    AIServiceEnvironment env;
    env.http = std::make_shared<CurlHttpClient>();
    env.secrets = secrets ? std::move(secrets) : std::make_shared<MemorySecretStore>();
    env.clock = std::move(clock);
    env.baseURL = [url] { return url; };
    env.version = "1.0.0";
    return env;
}

}  // namespace qm::test
