// Every test program is built with this file: before anything else of the program runs, it
// points HOME and every XDG folder into a fresh temporary folder and removes that folder when
// the program ends, so no test reads or writes the home folders of the person running it, nor
// talks to their desktop's session bus.
//
// A program started by a test (the application itself, a helper) inherits the private folders
// and keeps them: QM_PRIVATE_TEST_HOME tells it that it already runs inside one. The same
// variable is set by tests/support/private-home.sh, which gives a test command's services
// (the sound server, the session bus) their private home before the test program starts.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

class PrivateHome {
public:
    PrivateHome() {
        if (::getenv("QM_PRIVATE_TEST_HOME")) return;
        const char* tmp = ::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qm-test-home.XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            std::perror("qm tests: no private home folder");
            std::_Exit(70);
        }
        root_ = pattern;
        const std::filesystem::path home = root_ / "home";
        ::setenv("QM_PRIVATE_TEST_HOME", root_.c_str(), 1);
        ::setenv("HOME", home.c_str(), 1);
        // The temporary folder too, so that what a test leaves there goes with the rest.
        std::error_code made;
        if (std::filesystem::create_directories(root_ / "tmp", made)) ::setenv("TMPDIR", (root_ / "tmp").c_str(), 1);
        // The user folders (Videos…) follow HOME, as on a desktop that names none of them.
        for (const char* variable : {"XDG_DESKTOP_DIR", "XDG_DOCUMENTS_DIR", "XDG_DOWNLOAD_DIR", "XDG_MUSIC_DIR",
                                     "XDG_PICTURES_DIR", "XDG_VIDEOS_DIR"})
            ::unsetenv(variable);
        const struct {
            const char* variable;
            const char* folder;
        } folders[] = {
            {"XDG_CONFIG_HOME", ".config"},
            {"XDG_DATA_HOME", ".local/share"},
            {"XDG_CACHE_HOME", ".cache"},
            {"XDG_STATE_HOME", ".local/state"},
        };
        std::error_code ignored;
        for (const auto& f : folders) {
            std::filesystem::create_directories(home / f.folder, ignored);
            ::setenv(f.variable, (home / f.folder).c_str(), 1);
        }
        // Mesa's shader cache falls back to the account's home from the password database, not
        // to HOME, when XDG_CACHE_HOME is unset, as tests of a first launch leave it.
        ::setenv("MESA_SHADER_CACHE_DIR", (home / ".cache" / "mesa_shader_cache").c_str(), 1);
        // Sockets of the services a test starts; a run that brings its own keeps it.
        const char* runtime = ::getenv("XDG_RUNTIME_DIR");
        if (!runtime || !*runtime) {
            std::filesystem::create_directories(root_ / "runtime", ignored);
            ::chmod((root_ / "runtime").c_str(), 0700);
            ::setenv("XDG_RUNTIME_DIR", (root_ / "runtime").c_str(), 1);
        }
        // Nor does a test reach the session bus of that person's desktop: a test that needs one
        // runs inside scripts/with-services.sh, which gives the run its own or none.
        if (!::getenv("QM_SERVICES_RUN")) {
            ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (root_ / "no-session-bus").string()).c_str(), 1);
            ::unsetenv("AT_SPI_BUS_ADDRESS");
        }
        owner_ = ::getpid();
    }
    ~PrivateHome() {
        // A child that forked from a test program and exits normally leaves the folder to its parent.
        if (root_.empty() || ::getpid() != owner_) return;
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

private:
    std::filesystem::path root_;
    pid_t owner_ = 0;
};

// Constructed before the program's other static objects, destroyed after them.
__attribute__((init_priority(101))) PrivateHome privateHome;

}  // namespace
