#include "host/terminal/terminal_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string>

#include "host/host_exit.h"

namespace host {

namespace {

// The screen is cleared to black, as the PC's was; without colours, to the terminal's own.
constexpr char EnterSequence[] = "\x1b[?1049h\x1b[?25l";
constexpr char ClearColour[] = "\x1b[0;40m\x1b[2J";
constexpr char ClearMono[] = "\x1b[0m\x1b[2J";
constexpr char LeaveSequence[] = "\x1b[0m\x1b[0 q\x1b[?25h\x1b[?1049l";

constexpr int InterruptSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int FatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
constexpr int OtherSignals[] = {SIGWINCH, SIGTSTP, SIGCONT};

struct SavedAction {
    int Signal;
    struct sigaction Action;
};

// What the handlers need.
struct TerminalState {
    int In = STDIN_FILENO;
    int Out = STDOUT_FILENO;
    termios Saved{};
    termios Raw{};
    int WakeRead = -1;
    int WakeWrite = -1;
    bool Colour = true;
    SavedAction SavedActions[std::size(InterruptSignals) + std::size(FatalSignals) +
                             std::size(OtherSignals)] = {};
    std::size_t SavedCount = 0;
    volatile std::sig_atomic_t Owned = 0;      // an owner has the terminal
    volatile std::sig_atomic_t InRawMode = 0;  // raw mode and the alternate screen are on
    volatile std::sig_atomic_t Interrupted = 0;
    volatile std::sig_atomic_t Resized = 0;
    volatile std::sig_atomic_t Continued = 0;
};
TerminalState g_terminal;

// Every signal is held off while the terminal changes hands outside a handler: a handler that
// ran in the middle would find it half given back (or half taken) and leave it so.
class SignalsHeld {
  public:
    SignalsHeld() {
        sigset_t all;
        sigfillset(&all);
        ::pthread_sigmask(SIG_BLOCK, &all, &old_);
    }
    ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

  private:
    sigset_t old_;
};

// Async-signal-safe: the handlers call it, and the ordinary ways out with signals held off.
void LeaveRawMode() noexcept {
    if (g_terminal.InRawMode == 0) return;
    WriteToTerminal(g_terminal.Out, LeaveSequence, sizeof LeaveSequence - 1);
    while (::tcsetattr(g_terminal.In, TCSADRAIN, &g_terminal.Saved) != 0 && errno == EINTR) {
    }
    g_terminal.InRawMode = 0;
}

// Called with signals held off.
void EnterRawMode() {
    ::tcsetattr(g_terminal.In, TCSADRAIN, &g_terminal.Raw);
    WriteToTerminal(g_terminal.Out, EnterSequence, sizeof EnterSequence - 1);
    const char* clear = ClearSequence(g_terminal.Colour);
    WriteToTerminal(g_terminal.Out, clear, std::strlen(clear));
    g_terminal.InRawMode = 1;
}

void Wake() noexcept {
    const int saved = errno;
    if (g_terminal.WakeWrite >= 0) {
        const char c = 0;
        [[maybe_unused]] ssize_t n = ::write(g_terminal.WakeWrite, &c, 1);
    }
    errno = saved;
}

// Each handler runs with every signal held off, so no handler interrupts another.
void SetHandler(int sig, void (*handler)(int), int flags, struct sigaction* old) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigfillset(&action.sa_mask);
    action.sa_flags = flags;
    ::sigaction(sig, &action, old);
}

void OnInterrupt(int) {
    // A second interrupt while the first is still on its way out ends the program at once.
    if (g_terminal.Interrupted != 0) {
        LeaveRawMode();
        // The end's cause, as every end but a quit says it (write: safe in a handler).
        static constexpr char Said[] = "huewarp: interrupted twice: ended at once\n";
        [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, Said, sizeof Said - 1);
        ::_exit(ClosedExitStatus);
    }
    g_terminal.Interrupted = 1;
    Wake();
}

void OnResize(int) {
    g_terminal.Resized = 1;
    Wake();
}

void OnStop(int) {
    const int saved = errno;
    LeaveRawMode();
    // The stop is delivered once this handler returns; SIGCONT puts the handler back.
    SetHandler(SIGTSTP, SIG_DFL, 0, nullptr);
    ::raise(SIGTSTP);
    errno = saved;
}

void OnContinue(int) {
    g_terminal.Continued = 1;
    Wake();
}

// The terminal is put back, then the signal does what it would have done.
void OnFatal(int sig) {
    LeaveRawMode();
    SetHandler(sig, SIG_DFL, 0, nullptr);
    ::raise(sig);
}

void LeaveAtExit() {
    const SignalsHeld held;
    LeaveRawMode();
}

void Install(int sig, void (*handler)(int), int flags) {
    SavedAction& saved = g_terminal.SavedActions[g_terminal.SavedCount++];
    saved.Signal = sig;
    SetHandler(sig, handler, flags, &saved.Action);
}

}  // namespace

void WriteToTerminal(int fd, const char* data, std::size_t size) noexcept {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                pollfd p{fd, POLLOUT, 0};
                ::poll(&p, 1, 100);
                continue;
            }
            return;  // the terminal is gone; there is no one left to tell
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

const char* ClearSequence(bool colour) {
    return colour ? ClearColour : ClearMono;
}

TerminalOwner::TerminalOwner(int in, int out, bool colour) {
    if (g_terminal.Owned != 0) throw std::runtime_error("the terminal is already in use");
    if (::tcgetattr(in, &g_terminal.Saved) != 0) {
        throw std::runtime_error(std::string("cannot read the terminal settings: ") +
                                 std::strerror(errno));
    }
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        throw std::runtime_error(std::string("cannot create a pipe: ") + std::strerror(errno));
    }
    for (int fd : pipeFds) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    g_terminal.In = in;
    g_terminal.Out = out;
    g_terminal.WakeRead = pipeFds[0];
    g_terminal.WakeWrite = pipeFds[1];
    g_terminal.Interrupted = 0;
    g_terminal.Resized = 0;
    g_terminal.Continued = 0;
    g_terminal.SavedCount = 0;

    termios raw = g_terminal.Saved;
    raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
    raw.c_cflag |= CS8;
    // No ISIG: Ctrl-C arrives as a byte and ends the program through HostClosed.
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    g_terminal.Raw = raw;

    static bool atExitRegistered = false;
    if (!atExitRegistered) {
        std::atexit(LeaveAtExit);
        atExitRegistered = true;
    }
    for (int sig : InterruptSignals) Install(sig, OnInterrupt, 0);
    for (int sig : FatalSignals) Install(sig, OnFatal, 0);
    Install(SIGWINCH, OnResize, SA_RESTART);
    Install(SIGTSTP, OnStop, SA_RESTART);
    Install(SIGCONT, OnContinue, SA_RESTART);
    g_terminal.Owned = 1;
    g_terminal.Colour = colour;
    const SignalsHeld held;
    EnterRawMode();
}

TerminalOwner::~TerminalOwner() {
    {
        const SignalsHeld held;
        LeaveRawMode();
    }
    for (std::size_t i = g_terminal.SavedCount; i-- > 0;) {
        ::sigaction(g_terminal.SavedActions[i].Signal, &g_terminal.SavedActions[i].Action, nullptr);
    }
    const int wakeRead = g_terminal.WakeRead, wakeWrite = g_terminal.WakeWrite;
    g_terminal.WakeRead = g_terminal.WakeWrite = -1;
    ::close(wakeRead);
    ::close(wakeWrite);
    g_terminal.Owned = 0;
}

int TerminalOwner::WakeFd() const {
    return g_terminal.WakeRead;
}

void TerminalOwner::DrainWake() {
    char drain[64];
    while (::read(g_terminal.WakeRead, drain, sizeof drain) > 0) {
    }
}

bool TerminalOwner::Interrupted() const {
    return g_terminal.Interrupted != 0;
}

void TerminalOwner::Interrupt() {
    g_terminal.Interrupted = 1;
}

bool TerminalOwner::TakeResized() {
    if (g_terminal.Resized == 0) return false;
    g_terminal.Resized = 0;
    return true;
}

bool TerminalOwner::TakeContinued() {
    if (g_terminal.Continued == 0) return false;
    g_terminal.Continued = 0;
    SetHandler(SIGTSTP, OnStop, SA_RESTART, nullptr);
    const SignalsHeld held;
    EnterRawMode();
    return true;
}

}  // namespace host
