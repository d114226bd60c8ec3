// Runs test work in a child process whose files may not grow beyond a size: a write past the
// limit fails (SIGXFSZ is ignored, so the writer sees the error as on a full disk) while the
// parent, unlimited, checks what was left on disk.
#pragma once
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

namespace hxtest {

// The exit status of `work` run in a child under a file-size limit of `bytes`; 128 + the
// signal when the child was killed.
inline int UnderFileSizeLimit(rlim_t bytes, const std::function<int()>& work) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit;
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const int status = work();
        std::fflush(nullptr);
        ::_exit(status);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace hxtest
