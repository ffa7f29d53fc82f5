#include "core/model/uuid.hpp"

#include <uuid/uuid.h>

#include <cctype>

namespace qm {

Uuid Uuid::random() {
    Uuid id;
    uuid_generate_random(id.bytes.data());
    return id;
}

std::optional<Uuid> Uuid::fromString(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    char buffer[37];
    for (std::size_t i = 0; i < 36; ++i) {
        const char c = text[i];
        const bool dash = (i == 8 || i == 13 || i == 18 || i == 23);
        if (dash ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
        buffer[i] = c;
    }
    buffer[36] = '\0';
    Uuid id;
    if (uuid_parse(buffer, id.bytes.data()) != 0) return std::nullopt;
    return id;
}

std::string Uuid::toString() const {
    char buffer[37];
    uuid_unparse_upper(bytes.data(), buffer);
    return std::string(buffer, 36);
}

bool Uuid::isNil() const {
    for (auto b : bytes)
        if (b != 0) return false;
    return true;
}

}  // namespace qm
