#include "platform/secrets/secret_store.hpp"

#include <libsecret/secret.h>

namespace qm {

namespace {

const SecretSchema* genericSchema() {
    static const SecretSchema schema = {
        "org.freedesktop.Secret.Generic",
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

// True when the call failed; the error is released.
bool failed(GError* error) {
    if (!error) return false;
    g_error_free(error);
    return true;
}

}  // namespace

std::optional<std::string> MemorySecretStore::read(const SecretKey& key) {
    std::lock_guard lock(mutex_);
    const auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void MemorySecretStore::store(const SecretKey& key, const std::string&, const std::string& value) {
    std::lock_guard lock(mutex_);
    values_[key] = value;
}

void MemorySecretStore::remove(const SecretKey& key) {
    std::lock_guard lock(mutex_);
    values_.erase(key);
}

std::optional<std::string> SystemSecretStore::read(const SecretKey& key) {
    GError* error = nullptr;
    SecretValue* value = secret_password_lookup_binary_sync(genericSchema(), nullptr, &error, "service",
                                                            key.service.c_str(), "account", key.account.c_str(),
                                                            nullptr);
    serviceAnswered_ = !failed(error);
    if (value) {
        gsize length = 0;
        const gchar* bytes = secret_value_get(value, &length);
        std::string result(bytes, length);
        secret_value_unref(value);
        return result;
    }
    // Not in the service (or no service): what this run kept in memory, if anything.
    return memory_.read(key);
}

void SystemSecretStore::store(const SecretKey& key, const std::string& label, const std::string& value) {
    GError* error = nullptr;
    SecretValue* secret = secret_value_new(value.data(), static_cast<gssize>(value.size()), "application/octet-stream");
    const gboolean stored = secret_password_store_binary_sync(genericSchema(), SECRET_COLLECTION_DEFAULT,
                                                              label.c_str(), secret, nullptr, &error, "service",
                                                              key.service.c_str(), "account", key.account.c_str(),
                                                              nullptr);
    secret_value_unref(secret);
    serviceAnswered_ = !failed(error) && stored;
    if (serviceAnswered_) {
        memory_.remove(key);
    } else {
        memory_.store(key, label, value);
    }
}

void SystemSecretStore::remove(const SecretKey& key) {
    memory_.remove(key);
    GError* error = nullptr;
    secret_password_clear_sync(genericSchema(), nullptr, &error, "service", key.service.c_str(), "account",
                               key.account.c_str(), nullptr);
    serviceAnswered_ = !failed(error);
}

}  // namespace qm
