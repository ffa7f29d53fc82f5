// Writes the manual page (share/man/man1/NAME.1) and the bash completion
// (share/bash-completion/completions/NAME) of every program into the folder it is given.
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "cli/programs.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qm_write_manuals FOLDER\n");
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path share = argv[1];
    const fs::path man = share / "man" / "man1";
    const fs::path completions = share / "bash-completion" / "completions";
    fs::create_directories(man);
    fs::create_directories(completions);
    // Reproducible builds name their date; otherwise today's.
    std::time_t now = std::time(nullptr);
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) now = static_cast<std::time_t>(std::atoll(epoch));
    char date[16];
    std::strftime(date, sizeof date, "%Y-%m-%d", std::gmtime(&now));
    for (const qm::cli::ProgramOptions* program : qm::cli::allPrograms()) {
        const auto write = [](const fs::path& path, const std::string& text) {
            const fs::path temporary = path.string() + ".tmp";
            std::ofstream(temporary, std::ios::binary) << text;
            fs::rename(temporary, path);
        };
        write(man / (program->name + ".1"), qm::cli::manualPage(*program, date));
        write(completions / program->name, qm::cli::bashCompletion(*program));
    }
    return 0;
}
