#pragma once
// Random identifiers, written as upper-case 36-character text and read in either case.
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qm {

struct Uuid {
    std::array<std::uint8_t, 16> bytes{};

    static Uuid random();
    // Parses the standard 8-4-4-4-12 form; either letter case. Absent for anything else.
    static std::optional<Uuid> fromString(std::string_view text);
    std::string toString() const;  // upper case, 36 characters
    bool isNil() const;

    friend bool operator==(const Uuid&, const Uuid&) = default;
    friend auto operator<=>(const Uuid&, const Uuid&) = default;
};

}  // namespace qm

template <>
struct std::hash<qm::Uuid> {
    std::size_t operator()(const qm::Uuid& id) const noexcept {
        std::uint64_t h = 1469598103934665603ull;
        for (auto b : id.bytes) h = (h ^ b) * 1099511628211ull;
        return static_cast<std::size_t>(h);
    }
};
