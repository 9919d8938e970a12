#include "support/program_run.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

namespace {

// Reads both pipes to their ends, whichever the program writes first.
void Drain(int outPipe, int errPipe, std::string& out, std::string& err) {
    pollfd fds[] = {{outPipe, POLLIN, 0}, {errPipe, POLLIN, 0}};
    std::string* texts[] = {&out, &err};
    int open = 2;
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char chunk[4096];
            const ssize_t got = read(fds[i].fd, chunk, sizeof chunk);
            if (got > 0) {
                texts[i]->append(chunk, static_cast<std::size_t>(got));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

}  // namespace

ProgramRun RunProgram(const std::string& program, const std::filesystem::path& directory,
                      const std::vector<std::string>& arguments,
                      std::optional<rlim_t> fileSizeLimit, std::optional<rlim_t> memoryLimit) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Pipes rather than files, so that a file size limit does not cut the messages short.
    int out[2];
    int err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        // Only calls that are safe between fork and exec.
        if (chdir(directory.c_str()) != 0) _exit(127);
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(err[0]);
        if (fileSizeLimit) {
            // As a shell's ulimit -f: the signal keeps its default, so a program that does not
            // ignore it is killed at the write past the limit, as it would be for a person.
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = *fileSizeLimit;
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (memoryLimit) {
            const rlimit limit{*memoryLimit, *memoryLimit};
            setrlimit(RLIMIT_AS, &limit);
        }
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    ProgramRun run;
    Drain(out[0], err[0], run.Out, run.Err);
    int status = 0;
    waitpid(child, &status, 0);
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.Signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return run;
}

}  // namespace testing_support
