#include "shell/crash_log.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>

#include "core/error.hpp"
#include "shell/run_dir.hpp"

namespace hj::shell {

namespace {

bool writable_fd(int fd) {
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0) return false;
    int mode = flags & O_ACCMODE;
    return mode == O_WRONLY || mode == O_RDWR;
}

void sink(int fd) {
    int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0) return;
    if (null != fd) {
        ::dup2(null, fd);
        ::close(null);
    }
}

}  // namespace

void harden_stdio() {
    // A closed pipe on the other end must not end the process either.
    std::signal(SIGPIPE, SIG_IGN);
    if (!writable_fd(STDOUT_FILENO)) sink(STDOUT_FILENO);
    if (!writable_fd(STDERR_FILENO)) sink(STDERR_FILENO);
}

std::filesystem::path crash_log_path() { return run_dir() / "crash.log"; }

void log(const std::string& message, const std::exception_ptr& failure) noexcept {
    try {
        std::string entry = message + "\n";
        if (failure) entry += failure_trace(failure) + "\n";
        // Never through a link: the folder may have held others' files before we owned it alone.
        append_file_in(run_dir(), "crash.log", entry);
    } catch (...) {
    }
}

}  // namespace hj::shell
