#include "analysis/word_error_rate.hpp"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace qm {

std::vector<std::string> WordErrorRate::words(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string piece; in >> piece;) {
        std::string word;
        for (const char c : piece) {
            const auto u = static_cast<unsigned char>(c);
            if (std::isalnum(u) || c == '\'' || u >= 0x80) word.push_back(static_cast<char>(std::tolower(u)));
        }
        if (!word.empty()) out.push_back(word);
    }
    return out;
}

std::size_t WordErrorRate::edits(const std::vector<std::string>& reference, const std::vector<std::string>& hypothesis) {
    std::vector<std::size_t> row(hypothesis.size() + 1);
    for (std::size_t j = 0; j < row.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= reference.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= hypothesis.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (reference[i - 1] == hypothesis[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[hypothesis.size()];
}

double WordErrorRate::of(const std::string& reference, const std::string& hypothesis) {
    const auto said = words(reference), heard = words(hypothesis);
    const std::size_t n = edits(said, heard);
    return said.empty() ? static_cast<double>(n) : static_cast<double>(n) / static_cast<double>(said.size());
}

}  // namespace qm
