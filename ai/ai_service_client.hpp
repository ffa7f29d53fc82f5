#pragma once
// The only road to the AI service: registers this computer once and keeps the install token
// in the user's secret store, submits a request as a job and polls it until it is done,
// failed or too late. Every failure is an AIMagicError whose text the user reads, except a
// cancellation (CancellationError) and a request that cannot be serialised.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/ai/ai_protocol.hpp"
#include "platform/net/http_client.hpp"
#include "platform/secrets/secret_store.hpp"
#include "core/model/cancellation.hpp"

namespace qm {

class UserDefaults;

// The time a job sees: seconds on a steady clock, and waits.
class AIClock {
public:
    virtual ~AIClock() = default;
    virtual double now() = 0;
    // Waits; throws CancellationError when the caller's task is cancelled meanwhile.
    virtual void sleep(double seconds) = 0;
};

// The steady clock of this computer, asking a cancellation check while it waits.
class SteadyAIClock final : public AIClock {
public:
    explicit SteadyAIClock(CancellationCheck isCancelled = {}) : isCancelled_(std::move(isCancelled)) {}
    double now() override;
    void sleep(double seconds) override;

private:
    CancellationCheck isCancelled_;
};

struct AIServiceEnvironment {
    std::shared_ptr<HttpClient> http;
    std::shared_ptr<SecretStore> secrets;
    std::shared_ptr<AIClock> clock;
    // The service address, read afresh for every request.
    std::function<std::string()> baseURL;
    // The program's version for the "User-Agent" header.
    std::string version;

    // This computer's: libcurl, the Secret Service (memory when none runs, one store for the
    // whole run), the steady clock, and the address aiServiceBaseURL() gives for the setting
    // in `defaults`, read now.
    static AIServiceEnvironment system(const UserDefaults& defaults, CancellationCheck isCancelled = {});
};

// The user default that names the service address; the built-in address when unset.
inline constexpr std::string_view aiServiceURLKey = "aiServiceURL";
std::optional<std::string> aiServiceURLSetting(const UserDefaults& defaults);
// The setting's address (the built-in one when unset or unusable), replaced by
// QUILLMERE_API_URL when that is set and usable; see AIProtocol::resolveBaseURL.
std::string aiServiceBaseURL(const std::optional<std::string>& setting);
// True once a usable address is set (in Settings or QUILLMERE_API_URL).
bool aiServiceIsSetUp(const UserDefaults& defaults);
// One plain request towards `address` (as typed in Settings) and a sentence about how it went:
// connected, not an address the client uses, or why it could not be reached. Blocks for up
// to 10 s: call it off the UI thread.
std::string testAIServiceConnection(HttpClient& http, const std::string& address);

struct AIServiceAnswer {
    std::string data;
    int status = 0;
};

class AIServiceClient {
public:
    explicit AIServiceClient(AIServiceEnvironment environment);

    // Runs one job of the task "chapters" (true) or "zooms" (false) to its answer.
    AIProtocol::AIJobResult runAIJob(bool chapters, const OrderedJson& request);

    // One request; throws AIMagicError::service only for a transport failure.
    AIServiceAnswer sendAIServiceRequest(std::string_view path, const std::string& method,
                                         const std::optional<std::string>& body,
                                         const std::optional<std::string>& token);
    // The stored token, registering this computer first when none is stored.
    std::string ensureInstallToken();
    // The stored token; none when missing, empty or not UTF-8.
    std::optional<std::string> readInstallToken();
    void storeInstallToken(const std::string& token);
    void deleteInstallToken();

    static SecretKey installTokenKey();

private:
    AIServiceEnvironment env_;
};

}  // namespace qm
