#pragma once
// Small secrets (tokens) kept under a service name and an account name. Values never reach
// a file in the clear: they live in the Secret Service, or in this process's memory.
#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace qm {

struct SecretKey {
    std::string service;
    std::string account;
    friend auto operator<=>(const SecretKey&, const SecretKey&) = default;
};

class SecretStore {
public:
    virtual ~SecretStore() = default;
    // The stored bytes, or none.
    virtual std::optional<std::string> read(const SecretKey& key) = 0;
    // Writes the value; `label` names a newly created item. Reports nothing: a value that
    // cannot be kept where it belongs is kept in memory for the rest of the run.
    virtual void store(const SecretKey& key, const std::string& label, const std::string& value) = 0;
    virtual void remove(const SecretKey& key) = 0;
};

// Memory only: gone when the process ends.
class MemorySecretStore : public SecretStore {
public:
    std::optional<std::string> read(const SecretKey& key) override;
    void store(const SecretKey& key, const std::string& label, const std::string& value) override;
    void remove(const SecretKey& key) override;

private:
    std::mutex mutex_;
    std::map<SecretKey, std::string> values_;
};

// The desktop's Secret Service (generic-password items with "service" and "account"
// attributes), falling back to memory for the run when no service answers or a write fails.
class SystemSecretStore final : public SecretStore {
public:
    std::optional<std::string> read(const SecretKey& key) override;
    void store(const SecretKey& key, const std::string& label, const std::string& value) override;
    void remove(const SecretKey& key) override;

    // True when the last call reached the Secret Service.
    bool serviceAnswered() const { return serviceAnswered_; }

private:
    MemorySecretStore memory_;
    std::atomic<bool> serviceAnswered_ = false;
};

}  // namespace qm
