#include "render/shader_library.hpp"

#include <cctype>
#include <string>
#include <cstdlib>
#include <system_error>

namespace qm::shader_library {

std::filesystem::path defaultShaderFile() {
    if (const char* folder = std::getenv(directoryVariable); folder != nullptr && *folder != '\0') {
        return std::filesystem::path(folder) / fileName;
    }
    std::error_code error;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::filesystem::path("shaders") / fileName;
    return shaderFileFor(program.parent_path());
}

std::filesystem::path shaderFileFor(const std::filesystem::path& programFolder) {
    const std::filesystem::path beside = programFolder / "shaders" / fileName;
    std::error_code error;
    if (std::filesystem::exists(beside, error)) return beside;
    const std::filesystem::path installed = programFolder.parent_path() / "share" / "quillmere" / "shaders" / fileName;
    return std::filesystem::exists(installed, error) ? installed : beside;
}

namespace {

// The source with comments replaced by spaces, so commented-out code declares nothing.
std::string withoutComments(std::string_view source) {
    std::string out(source);
    std::size_t i = 0;
    while (i < out.size()) {
        if (out.compare(i, 2, "//") == 0) {
            while (i < out.size() && out[i] != '\n') out[i++] = ' ';
        } else if (out.compare(i, 2, "/*") == 0) {
            std::size_t end = out.find("*/", i + 2);
            end = end == std::string::npos ? out.size() : end + 2;
            for (; i < end; ++i)
                if (out[i] != '\n') out[i] = ' ';
        } else {
            ++i;
        }
    }
    return out;
}

bool isIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

}  // namespace

bool declaresEntryPoint(std::string_view source, std::string_view name) {
    if (name.empty()) return false;
    const std::string text = withoutComments(source);
    std::size_t pos = 0;
    while ((pos = text.find(name, pos)) != std::string::npos) {
        const std::size_t end = pos + name.size();
        const bool startsWord = pos == 0 || !isIdentifierChar(text[pos - 1]);
        const bool endsWord = end >= text.size() || !isIdentifierChar(text[end]);
        if (startsWord && endsWord) {
            // A definition: a type name before it and an opening parenthesis after it.
            std::size_t after = end;
            while (after < text.size() && std::isspace(static_cast<unsigned char>(text[after]))) ++after;
            std::size_t before = pos;
            while (before > 0 && std::isspace(static_cast<unsigned char>(text[before - 1]))) --before;
            const bool typed = before > 0 && before < pos && isIdentifierChar(text[before - 1]);
            if (after < text.size() && text[after] == '(' && typed) return true;
        }
        pos = end;
    }
    return false;
}

std::string vertexSource(std::string_view library) {
    std::string source = "#version 330 core\n#define QM_VERTEX 1\n#line 1\n";
    source += library;
    source += "\nvoid main() { quad_vs(); }\n";
    return source;
}

std::string fragmentSource(std::string_view library, std::string_view entry, int variant) {
    std::string source = "#version 330 core\n#define QM_FRAGMENT 1\n#define QM_VARIANT ";
    source += std::to_string(variant);
    source += "\n#define ENTRY_";
    source += entry;
    source += " 1\n#line 1\n";
    source += library;
    source += "\nvoid main() { fragColor = ";
    source += entry;
    source += "(); }\n";
    return source;
}

}  // namespace qm::shader_library
