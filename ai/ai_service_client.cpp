#include "ai/ai_service_client.hpp"

#include "core/model/text_cleaning.hpp"
#include "core/settings/user_defaults.hpp"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace qm {

double SteadyAIClock::now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void SteadyAIClock::sleep(double seconds) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (true) {
        throwIfCancelled(isCancelled_);
        const Clock::duration left = end - Clock::now();
        if (left <= Clock::duration::zero()) break;
        const Clock::duration slice = std::chrono::milliseconds(50);
        std::this_thread::sleep_for(std::min(left, slice));
    }
    throwIfCancelled(isCancelled_);
}

std::optional<std::string> aiServiceURLSetting() { return UserDefaults::standard().text(aiServiceURLKey); }

std::string aiServiceBaseURL(const std::optional<std::string>& setting) {
    std::optional<std::string> environment;
    if (const char* value = std::getenv("QUILLMERE_API_URL")) environment = value;
    return AIProtocol::resolveBaseURL(setting, environment);
}

AIServiceEnvironment AIServiceEnvironment::system(CancellationCheck isCancelled) {
    // One store for the run, so a token kept in memory (no Secret Service) serves every job.
    static const auto secrets = std::make_shared<SystemSecretStore>();
    AIServiceEnvironment env;
    env.http = std::make_shared<CurlHttpClient>();
    env.secrets = secrets;
    env.clock = std::make_shared<SteadyAIClock>(std::move(isCancelled));
    // The setting is read here, on the caller's thread; the environment variable at every request.
    env.baseURL = [setting = aiServiceURLSetting()] { return aiServiceBaseURL(setting); };
    env.version = QM_VERSION;
    return env;
}

AIServiceClient::AIServiceClient(AIServiceEnvironment environment) : env_(std::move(environment)) {}

SecretKey AIServiceClient::installTokenKey() {
    return {std::string(AIProtocol::tokenService), std::string(AIProtocol::tokenAccount)};
}

AIServiceAnswer AIServiceClient::sendAIServiceRequest(std::string_view path, const std::string& method,
                                                      const std::optional<std::string>& body,
                                                      const std::optional<std::string>& token) {
    HttpRequest request;
    request.method = method;
    request.url = AIProtocol::joinURL(env_.baseURL(), path);
    request.body = body;
    request.timeoutSeconds = AIProtocol::requestTimeout;
    request.headers = {{"Content-Type", "application/json"}, {"User-Agent", AIProtocol::userAgent(env_.version)}};
    if (token) request.headers.emplace_back("Authorization", "Bearer " + *token);
    try {
        const HttpResponse response = env_.http->send(request);
        return {response.body, response.status};
    } catch (const HttpTransportError&) {
        throw AIMagicError::service(std::string(AIProtocol::unreachableText));
    }
}

std::optional<std::string> AIServiceClient::readInstallToken() {
    auto token = env_.secrets->read(installTokenKey());
    if (!token || token->empty() || !isValidUtf8(*token)) return std::nullopt;
    return token;
}

void AIServiceClient::storeInstallToken(const std::string& token) {
    env_.secrets->store(installTokenKey(), std::string(AIProtocol::tokenLabel), token);
}

void AIServiceClient::deleteInstallToken() { env_.secrets->remove(installTokenKey()); }

std::string AIServiceClient::ensureInstallToken() {
    if (auto token = readInstallToken()) return *token;
    const AIServiceAnswer answer = sendAIServiceRequest(AIProtocol::registerPath, "POST", std::string("{}"), std::nullopt);
    const auto token = AIProtocol::stringValue(AIProtocol::answerObject(answer.data), "token");
    if (answer.status != 201 || !token) throw AIProtocol::aiServiceError(answer.status, answer.data);
    storeInstallToken(*token);
    return *token;
}

AIProtocol::AIJobResult AIServiceClient::runAIJob(bool chapters, const OrderedJson& request) {
    const std::string job = AIProtocol::jobBody(chapters, request);
    std::string token = ensureInstallToken();
    AIServiceAnswer submitted = sendAIServiceRequest(AIProtocol::jobsPath, "POST", job, token);
    if (submitted.status == 401) {
        deleteInstallToken();
        token = ensureInstallToken();
        submitted = sendAIServiceRequest(AIProtocol::jobsPath, "POST", job, token);
    }
    const auto jobId = AIProtocol::stringValue(AIProtocol::answerObject(submitted.data), "jobId");
    if (submitted.status != 202 || !jobId) throw AIProtocol::aiServiceError(submitted.status, submitted.data);

    const double deadline = env_.clock->now() + AIProtocol::jobDeadline;
    if (env_.clock->now() >= deadline) throw AIMagicError::service(std::string(AIProtocol::tooLateText));
    env_.clock->sleep(AIProtocol::firstPollDelay);
    const std::string pollPath = AIProtocol::pollPath(*jobId);
    while (true) {
        token = ensureInstallToken();
        const AIServiceAnswer answer = sendAIServiceRequest(pollPath, "GET", std::nullopt, token);
        if (auto result = AIProtocol::judgePoll(answer.status, answer.data)) return *result;
        if (env_.clock->now() >= deadline) throw AIMagicError::service(std::string(AIProtocol::tooLateText));
        env_.clock->sleep(AIProtocol::pollInterval);
    }
}

}  // namespace qm
