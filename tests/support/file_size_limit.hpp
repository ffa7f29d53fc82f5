#pragma once
// Files written while the object lives may not grow beyond `bytes`: writes past that are cut
// short (EFBIG, with SIGXFSZ ignored), the way a full disk cuts them. The limit and the signal's
// handler are put back however the test leaves the scope.
#include <signal.h>
#include <sys/resource.h>

namespace qm::testing {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    sighandler_t previous_{};
};

}  // namespace qm::testing
