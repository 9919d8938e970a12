// child_usage FILE COMMAND [ARGS...]: runs COMMAND, writes what it used to FILE and exits with
// COMMAND's status. FILE gets two lines, `peak_rss_kib N` and `cpu_us N` (user and system time
// together). Both come from wait4's rusage, so nothing polls the child, short runs are measured
// as exactly as long ones, and this process's own start is not counted.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

long long Microseconds(const timeval& t) {
    return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_usec;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: child_usage FILE COMMAND [ARGS...]\n", stderr);
        return 125;
    }
    const pid_t child = fork();
    if (child < 0) {
        std::perror("child_usage: fork");
        return 125;
    }
    if (child == 0) {
        execvp(argv[2], argv + 2);
        std::fprintf(stderr, "child_usage: %s: %s\n", argv[2], std::strerror(errno));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            std::perror("child_usage: wait4");
            return 125;
        }
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr ||
        std::fprintf(out, "peak_rss_kib %ld\ncpu_us %lld\n", usage.ru_maxrss,
                     Microseconds(usage.ru_utime) + Microseconds(usage.ru_stime)) < 0 ||
        std::fclose(out) != 0) {
        std::fprintf(stderr, "child_usage: cannot write %s\n", argv[1]);
        return 125;
    }
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}
