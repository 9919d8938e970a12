#include "host/terminal/backend_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "host/cell_pacer.h"
#include "host/host_exit.h"
#include "host/key_queue.h"
#include "host/machine.h"
#include "host/poll_throttle.h"
#include "host/terminal/terminal_keys.h"
#include "host/terminal/terminal_screen.h"
#include "host/work_pacer.h"

namespace host {

namespace {

using Clock = std::chrono::steady_clock;

// An Esc not followed by the rest of a sequence within this time was the Esc key.
constexpr std::chrono::milliseconds EscTimeout{50};
// While the program polls (a rendering), the terminal is brought up to date at most this often.
constexpr std::chrono::milliseconds PollFrame{33};

// The screen is cleared to black, as the PC's was; without colours, to the terminal's own.
constexpr char EnterSequence[] = "\x1b[?1049h\x1b[?25l";
constexpr char ClearColour[] = "\x1b[0;40m\x1b[2J";
constexpr char ClearMono[] = "\x1b[0m\x1b[2J";
constexpr char LeaveSequence[] = "\x1b[0m\x1b[0 q\x1b[?25h\x1b[?1049l";

// What the signal handlers need. One terminal backend at a time owns the terminal.
struct TerminalState {
    int in = STDIN_FILENO;
    int out = STDOUT_FILENO;
    termios saved{};
    termios raw{};
    int wakeRead = -1;
    int wakeWrite = -1;
    bool colour = true;
    volatile std::sig_atomic_t owned = 0;      // a backend has the terminal
    volatile std::sig_atomic_t inRawMode = 0;  // raw mode and the alternate screen are on
    volatile std::sig_atomic_t interrupted = 0;
    volatile std::sig_atomic_t resized = 0;
    volatile std::sig_atomic_t continued = 0;
};
TerminalState g_terminal;

void WriteAll(int fd, const char* data, std::size_t size) noexcept {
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

// Async-signal-safe: used by the handlers as well as on the normal way out.
void LeaveRawMode() noexcept {
    if (g_terminal.inRawMode == 0) return;
    g_terminal.inRawMode = 0;
    WriteAll(g_terminal.out, LeaveSequence, sizeof LeaveSequence - 1);
    ::tcsetattr(g_terminal.in, TCSADRAIN, &g_terminal.saved);
}

void EnterRawMode() {
    ::tcsetattr(g_terminal.in, TCSADRAIN, &g_terminal.raw);
    WriteAll(g_terminal.out, EnterSequence, sizeof EnterSequence - 1);
    const char* clear = g_terminal.colour ? ClearColour : ClearMono;
    WriteAll(g_terminal.out, clear, std::strlen(clear));
    g_terminal.inRawMode = 1;
}

void Wake() noexcept {
    const int saved = errno;
    if (g_terminal.wakeWrite >= 0) {
        const char c = 0;
        [[maybe_unused]] ssize_t n = ::write(g_terminal.wakeWrite, &c, 1);
    }
    errno = saved;
}

void OnInterrupt(int) {
    // A second interrupt while the first is still on its way out ends the program at once.
    if (g_terminal.interrupted != 0) {
        LeaveRawMode();
        ::_exit(4);
    }
    g_terminal.interrupted = 1;
    Wake();
}

void OnResize(int) {
    g_terminal.resized = 1;
    Wake();
}

void SetHandler(int sig, void (*handler)(int), int flags, struct sigaction* old) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    ::sigaction(sig, &action, old);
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
    g_terminal.continued = 1;
    Wake();
}

// The terminal is put back, then the signal does what it would have done.
void OnFatal(int sig) {
    LeaveRawMode();
    SetHandler(sig, SIG_DFL, 0, nullptr);
    ::raise(sig);
}

void LeaveAtExit() {
    LeaveRawMode();
}

constexpr int InterruptSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int FatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

struct SavedAction {
    int signal;
    struct sigaction action;
};

}  // namespace

Adapter TerminalAdapter(const char* term, const char* noColor) {
    if (noColor != nullptr && noColor[0] != '\0') return Adapter::Mono;
    if (term != nullptr && std::strcmp(term, "dumb") == 0) return Adapter::Mono;
    return Adapter::Colour;
}

struct TerminalBackend::Impl {
    Adapter adapter;
    TerminalScreen screen;
    std::unique_ptr<TerminalFrame> frame = std::make_unique<TerminalFrame>();
    std::string output;
    KeyQueue keys;
    char input[256] = {};
    std::size_t inputLength = 0;
    Clock::time_point partialSince{};
    bool partial = false;
    bool tooSmall = false;
    bool redraw = false;  // the terminal was cleared or resized
    int termRows = 0;
    int termCols = 0;
    Clock::time_point lastPresent{};
    CellWritePacer pacer;
    WorkPacer workPacer;
    PollThrottle throttle;
    SavedAction saved[std::size(InterruptSignals) + std::size(FatalSignals) + 3] = {};
    std::size_t savedCount = 0;

    Impl()
        : adapter(TerminalAdapter(std::getenv("TERM"), std::getenv("NO_COLOR"))),
          screen(adapter == Adapter::Colour) {
        if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
            throw std::runtime_error("standard input and output are not a terminal");
        }
        if (g_terminal.owned != 0) throw std::runtime_error("the terminal is already in use");
        if (::tcgetattr(STDIN_FILENO, &g_terminal.saved) != 0) {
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
        output.reserve(256 * 1024);
        g_terminal.wakeRead = pipeFds[0];
        g_terminal.wakeWrite = pipeFds[1];
        g_terminal.interrupted = 0;
        g_terminal.resized = 0;
        g_terminal.continued = 0;

        termios raw = g_terminal.saved;
        raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
        raw.c_cflag |= CS8;
        // No ISIG: Ctrl-C arrives as a byte and ends the program through HostClosed.
        raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;
        g_terminal.raw = raw;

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
        g_terminal.owned = 1;
        g_terminal.colour = adapter == Adapter::Colour;
        EnterRawMode();
        MeasureSize();
    }

    ~Impl() {
        LeaveRawMode();
        for (std::size_t i = savedCount; i-- > 0;) {
            ::sigaction(saved[i].signal, &saved[i].action, nullptr);
        }
        const int wakeRead = g_terminal.wakeRead, wakeWrite = g_terminal.wakeWrite;
        g_terminal.wakeRead = g_terminal.wakeWrite = -1;
        ::close(wakeRead);
        ::close(wakeWrite);
        g_terminal.owned = 0;
    }

    void Install(int sig, void (*handler)(int), int flags) {
        saved[savedCount].signal = sig;
        SetHandler(sig, handler, flags, &saved[savedCount].action);
        ++savedCount;
    }

    void MeasureSize() {
        winsize size{};
        if (::ioctl(g_terminal.out, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
            termRows = size.ws_row;
            termCols = size.ws_col;
        } else {
            // Unknown size (no ioctl): assume the screen fits rather than refuse to run.
            termRows = Machine::TextRows;
            termCols = Machine::TextCols;
        }
    }

    void Flush() {
        WriteAll(g_terminal.out, output.data(), output.size());
        output.clear();
    }

    // Signals that arrived since the last look; an interrupt ends the run.
    void CheckSignals() {
        if (g_terminal.interrupted != 0) throw HostClosed();
        if (g_terminal.continued != 0) {
            g_terminal.continued = 0;
            SetHandler(SIGTSTP, OnStop, SA_RESTART, nullptr);
            EnterRawMode();
            screen.Invalidate();
            MeasureSize();
            redraw = true;
        }
        if (g_terminal.resized != 0) {
            g_terminal.resized = 0;
            MeasureSize();
            output += g_terminal.colour ? ClearColour : ClearMono;
            screen.Invalidate();
            redraw = true;
        }
    }

    // Waits at most timeout (negative: without limit) for input or a signal, and turns the
    // bytes read into keys.
    void ReadInput(int timeoutMs) {
        if (partial) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                partialSince + EscTimeout - Clock::now());
            const int leftMs = static_cast<int>(left.count()) + 1;
            if (timeoutMs < 0 || timeoutMs > leftMs) timeoutMs = leftMs < 0 ? 0 : leftMs;
        }
        pollfd fds[2] = {{g_terminal.in, POLLIN, 0}, {g_terminal.wakeRead, POLLIN, 0}};
        const int ready = ::poll(fds, 2, timeoutMs);
        if (ready > 0 && (fds[1].revents & POLLIN) != 0) {
            char drain[64];
            while (::read(g_terminal.wakeRead, drain, sizeof drain) > 0) {
            }
        }
        if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            const ssize_t n =
                ::read(g_terminal.in, input + inputLength, sizeof input - inputLength);
            if (n > 0) {
                inputLength += static_cast<std::size_t>(n);
            } else if ((n == 0 && (fds[0].revents & POLLHUP) != 0) || (n < 0 && errno == EIO)) {
                // The terminal hung up: no one is there to answer.
                g_terminal.interrupted = 1;
            }
        }
        Decode();
    }

    void Decode() {
        std::size_t at = 0;
        partial = false;
        while (at < inputLength) {
            const std::string_view rest(input + at, inputLength - at);
            bool timedOut = partialSince.time_since_epoch().count() != 0 &&
                            Clock::now() - partialSince >= EscTimeout;
            // A buffer filled with an unfinished sequence cannot wait for more.
            if (at == 0 && inputLength == sizeof input) timedOut = true;
            const TerminalInput result = DecodeTerminalInput(rest, timedOut);
            if (result.kind == TerminalInput::Kind::Incomplete) {
                if (partialSince.time_since_epoch().count() == 0) partialSince = Clock::now();
                partial = true;
                break;
            }
            partialSince = {};
            at += result.length;
            if (result.kind == TerminalInput::Kind::Key) keys.Push(result.key);
            if (result.kind == TerminalInput::Kind::Interrupt) g_terminal.interrupted = 1;
        }
        std::memmove(input, input + at, inputLength - at);
        inputLength -= at;
    }

    // Brings the terminal up to date; a terminal too small for the screen gets a message
    // instead, and the program waits until it is made larger.
    void Present(const Machine& machine) {
        CheckSignals();
        CaptureFrame(machine, *frame);
        while (termRows < Machine::TextRows || termCols < Machine::TextCols) {
            if (!tooSmall) {
                tooSmall = true;
                output += g_terminal.colour ? ClearColour : ClearMono;
                char message[200];
                std::snprintf(message, sizeof message,
                              "\x1b[H\x1b[0mHUEWARP needs a terminal of at least 80x25;\r\n"
                              "this one is %dx%d. Please make it larger,\r\n"
                              "or press Ctrl-C to quit.",
                              termCols, termRows);
                output += message;
                Flush();
            }
            // Keys typed meanwhile wait in the queue, as typed-ahead keys do.
            ReadInput(-1);
            CheckSignals();
        }
        if (tooSmall) {
            tooSmall = false;
            output += g_terminal.colour ? ClearColour : ClearMono;
            screen.Invalidate();
        }
        screen.Update(*frame, termRows, output);
        Flush();
        redraw = false;
        lastPresent = Clock::now();
    }

    Key WaitKey(const Machine& machine) {
        ReadInput(0);
        Present(machine);
        for (;;) {
            if (auto key = keys.Pop()) return *key;
            ReadInput(-1);
            CheckSignals();
            // A resize or a return from the background needs the screen drawn again.
            if (redraw) Present(machine);
        }
    }

    std::optional<Key> PollKey(const Machine& machine) {
        const auto entry = Clock::now();
        ReadInput(0);
        CheckSignals();
        if (redraw || entry - lastPresent >= PollFrame) Present(machine);
        std::optional<Key> key = keys.Pop();
        if (key) {
            throttle.KeyFound();
        } else if (throttle.EmptyPoll(entry)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        throttle.Returned(Clock::now());
        return key;
    }

    // The terminal keeps being updated and the keyboard read while a row waits for its moment.
    void PaceWork(const Machine& machine, Clock::duration share) {
        const auto due = workPacer.Count(Clock::now(), share);
        for (;;) {
            ReadInput(0);
            CheckSignals();
            auto now = Clock::now();
            if (redraw || now - lastPresent >= PollFrame) {
                Present(machine);
                now = Clock::now();
            }
            if (now >= due) return;
            const auto wake = std::min(due, lastPresent + PollFrame);
            ReadInput(
                static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wake - now).count()));
        }
    }

    void PaceCellWrite(const Machine& machine) {
        if (g_terminal.interrupted != 0) throw HostClosed();
        if (auto due = pacer.Count(Clock::now())) {
            ReadInput(0);
            Present(machine);
            std::this_thread::sleep_until(*due);
            pacer.Resumed(Clock::now());
        }
    }
};

TerminalBackend::TerminalBackend() : impl_(std::make_unique<Impl>()) {}
TerminalBackend::~TerminalBackend() = default;

Adapter TerminalBackend::AdapterKind() const {
    return impl_->adapter;
}
Key TerminalBackend::WaitKey(Machine& machine) {
    return impl_->WaitKey(machine);
}
std::optional<Key> TerminalBackend::PollKey(Machine& machine) {
    return impl_->PollKey(machine);
}
void TerminalBackend::Beep() {
    WriteAll(g_terminal.out, "\a", 1);
}
void TerminalBackend::PaceCellWrite(Machine& machine) {
    impl_->PaceCellWrite(machine);
}
void TerminalBackend::PaceWork(Machine& machine, std::chrono::microseconds share) {
    impl_->PaceWork(machine, share);
}
void TerminalBackend::Refresh(Machine& machine) {
    impl_->Present(machine);
}

}  // namespace host
