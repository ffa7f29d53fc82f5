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

std::optional<std::string> aiServiceURLSetting(const UserDefaults& defaults) { return defaults.text(aiServiceURLKey); }

bool aiServiceIsSetUp(const UserDefaults& defaults) {
    return aiServiceBaseURL(aiServiceURLSetting(defaults)) != AIProtocol::defaultBaseURL;
}

std::string testAIServiceConnection(HttpClient& http, const std::string& address) {
    if (address.empty()) return "Enter the address of the AI service first.";
    if (!AIProtocol::isUsableBaseURL(address)) {
        return "Use an https:// address (http:// only for a service on this computer), without ? or #.";
    }
    HttpRequest request;
    request.url = AIProtocol::joinURL(address, AIProtocol::jobsPath);
    request.timeoutSeconds = 10;
    try {
        const HttpResponse response = http.send(request);
        if (response.status == 0) return "Something answered at this address, but not as a web service.";
        // Any HTTP answer (a job list needs a token, so 401 is normal) shows the service is there.
        return "Connected: the service answered (HTTP " + std::to_string(response.status) + ").";
    } catch (const HttpAnswerTooLarge& error) {
        return std::string("Something answered at this address, but not as the AI service does: ") + error.what() + ".";
    } catch (const HttpTransportError& error) {
        return std::string("Couldn\u2019t reach this address: ") + error.what();
    }
}

std::string aiServiceBaseURL(const std::optional<std::string>& setting) {
    std::optional<std::string> environment;
    if (const char* value = std::getenv("QUILLMERE_API_URL")) environment = value;
    return AIProtocol::resolveBaseURL(setting, environment);
}

AIServiceEnvironment AIServiceEnvironment::system(const UserDefaults& defaults, CancellationCheck isCancelled) {
    // One store for the run, so a token kept in memory (no Secret Service) serves every job.
    static const auto secrets = std::make_shared<SystemSecretStore>();
    AIServiceEnvironment env;
    env.http = std::make_shared<CurlHttpClient>();
    env.secrets = secrets;
    env.clock = std::make_shared<SteadyAIClock>(std::move(isCancelled));
    // The setting is read here, on the caller's thread; the environment variable at every request.
    env.baseURL = [setting = aiServiceURLSetting(defaults)] { return aiServiceBaseURL(setting); };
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
    const std::string base = env_.baseURL();
    // Until an address is set there is nothing to reach: say where to set one instead of
    // blaming the connection.
    if (base == AIProtocol::defaultBaseURL) throw AIMagicError::service(std::string(AIProtocol::notSetUpText));
    HttpRequest request;
    request.method = method;
    request.url = AIProtocol::joinURL(base, path);
    request.body = body;
    request.timeoutSeconds = AIProtocol::requestTimeout;
    request.headers = {{"Content-Type", "application/json"}, {"User-Agent", AIProtocol::userAgent(env_.version)}};
    if (token) request.headers.emplace_back("Authorization", "Bearer " + *token);
    try {
        const HttpResponse response = env_.http->send(request);
        return {response.body, response.status};
    } catch (const HttpAnswerTooLarge&) {
        // It was reached; what it sent is the trouble.
        throw AIMagicError::service(std::string(AIProtocol::oversizeAnswerText));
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
