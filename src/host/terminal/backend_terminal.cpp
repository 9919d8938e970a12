#include "host/terminal/backend_terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "host/host_exit.h"
#include "host/live_pacing.h"
#include "host/machine.h"
#include "host/terminal/terminal_fold.h"
#include "host/terminal/terminal_keys.h"
#include "host/terminal/terminal_screen.h"
#include "host/terminal/terminal_signals.h"

namespace host {

namespace {

using Clock = std::chrono::steady_clock;

// An Esc not followed by the rest of a sequence within this time was the Esc key.
constexpr std::chrono::milliseconds EscTimeout{50};
// While the program polls (a rendering), the terminal is brought up to date at most this often.
constexpr std::chrono::milliseconds PollFrame{33};

}  // namespace

Adapter TerminalAdapter(const char* noColor) {
    if (noColor != nullptr && noColor[0] != '\0') return Adapter::Mono;
    return Adapter::Colour;
}

void CheckTerminalKind(const char* term) {
    // A dumb terminal prints what it is sent, escape codes included: it cannot place the cursor.
    if (term != nullptr && std::strcmp(term, "dumb") == 0) {
        throw std::runtime_error("TERM=dumb cannot move the cursor to draw the screen");
    }
}

namespace {

// Standard input, once it and standard output are known to be terminals that can show the
// screen.
int TerminalOnStdin() {
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
        throw std::runtime_error("standard input and output are not a terminal");
    }
    CheckTerminalKind(std::getenv("TERM"));
    return STDIN_FILENO;
}

// The smallest terminal the screen is shown in: 80x25, or 80x24 with a row folded away
// (terminal_fold.h).
constexpr int FewestRows = Machine::TextRows - 1;

}  // namespace

struct TerminalBackend::Impl final : LiveScreen {
    Adapter adapter;
    bool colour;
    int in;
    int out = STDOUT_FILENO;
    TerminalOwner owner;
    TerminalScreen screen;
    std::unique_ptr<TerminalFrame> frame = std::make_unique<TerminalFrame>();
    std::unique_ptr<TerminalFrame> folded = std::make_unique<TerminalFrame>();
    std::string output;
    LivePacing pacing;
    char input[256] = {};
    std::size_t inputLength = 0;
    // When the unfinished sequence at the start of the input began to wait for its rest.
    std::optional<Clock::time_point> partialSince;
    bool tooSmall = false;
    // Keys typed while the terminal was too small: the person could not see what they would
    // answer, so they are dropped and counted in the notice.
    int keysDropped = 0;
    bool redraw = false;  // the terminal was cleared or resized
    int termRows = 0;
    int termCols = 0;
    Clock::time_point lastPresent{};

    Impl()
        : adapter(TerminalAdapter(std::getenv("NO_COLOR"))),
          colour(adapter == Adapter::Colour),
          in(TerminalOnStdin()),
          owner(in, out, colour),
          screen(colour) {
        output.reserve(256 * 1024);
        MeasureSize();
    }

    void MeasureSize() {
        winsize size{};
        if (::ioctl(out, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
            termRows = size.ws_row;
            termCols = size.ws_col;
        } else {
            // Unknown size (no ioctl): assume the screen fits rather than refuse to run.
            termRows = Machine::TextRows;
            termCols = Machine::TextCols;
        }
    }

    void Flush() {
        WriteToTerminal(out, output.data(), output.size());
        output.clear();
    }

    // Signals that arrived since the last look; an interrupt ends the run.
    void CheckSignals() {
        CheckClosed();
        if (owner.TakeContinued()) {
            screen.Invalidate();
            MeasureSize();
            redraw = true;
        }
        if (owner.TakeResized()) {
            MeasureSize();
            output += ClearSequence(colour);
            screen.Invalidate();
            redraw = true;
        }
    }

    // Waits at most timeout (negative: without limit) for input or a signal, and turns the
    // bytes read into keys.
    void ReadInput(int timeoutMs) {
        if (partialSince) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                *partialSince + EscTimeout - Clock::now());
            const int leftMs = static_cast<int>(left.count()) + 1;
            if (timeoutMs < 0 || timeoutMs > leftMs) timeoutMs = leftMs < 0 ? 0 : leftMs;
        }
        pollfd fds[2] = {{in, POLLIN, 0}, {owner.WakeFd(), POLLIN, 0}};
        const int ready = ::poll(fds, 2, timeoutMs);
        if (ready > 0 && (fds[1].revents & POLLIN) != 0) owner.DrainWake();
        if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            const ssize_t n = ::read(in, input + inputLength, sizeof input - inputLength);
            if (n > 0) {
                inputLength += static_cast<std::size_t>(n);
            } else if ((n == 0 && (fds[0].revents & POLLHUP) != 0) || (n < 0 && errno == EIO)) {
                // The terminal hung up: no one is there to answer.
                owner.Interrupt();
            }
        }
        Decode();
    }

    void Decode() {
        std::size_t at = 0;
        while (at < inputLength) {
            const std::string_view rest(input + at, inputLength - at);
            bool timedOut = partialSince && Clock::now() - *partialSince >= EscTimeout;
            // A buffer filled with an unfinished sequence cannot wait for more.
            if (at == 0 && inputLength == sizeof input) timedOut = true;
            const TerminalInput result = DecodeTerminalInput(rest, timedOut);
            if (result.kind == TerminalInput::Kind::Incomplete) {
                if (!partialSince) partialSince = Clock::now();
                break;
            }
            partialSince.reset();
            at += result.length;
            if (result.kind == TerminalInput::Kind::Key) {
                if (tooSmall)
                    ++keysDropped;
                else
                    pacing.Keys().Push(result.key);
            }
            if (result.kind == TerminalInput::Kind::Interrupt) owner.Interrupt();
        }
        std::memmove(input, input + at, inputLength - at);
        inputLength -= at;
    }

    // The notice shown instead of the screen while the terminal is too small.
    void ShowTooSmall(int dropped) {
        output += ClearSequence(colour);
        char message[320];
        std::snprintf(message, sizeof message,
                      "\x1b[H\x1b[0mHUEWARP needs a terminal of at least 80x%d;\r\n"
                      "this one is %dx%d. Please make it larger,\r\n"
                      "or press Ctrl-C to quit.\r\n"
                      "Keys typed until then are ignored (%d so far).",
                      FewestRows, termCols, termRows, dropped);
        output += message;
        Flush();
    }

    // Brings the terminal up to date; a terminal too small for the screen gets a notice
    // instead, and the program waits until it is made larger. A terminal one row short shows
    // the screen folded (terminal_fold.h).
    void Present(const Machine& machine) {
        CheckSignals();
        CaptureFrame(machine, *frame);
        int shownDropped = -1;
        while (termRows < FewestRows || termCols < Machine::TextCols) {
            if (!tooSmall || shownDropped != keysDropped) {
                tooSmall = true;
                shownDropped = keysDropped;
                ShowTooSmall(keysDropped);
            }
            ReadInput(-1);
            CheckSignals();
        }
        if (tooSmall) {
            tooSmall = false;
            keysDropped = 0;
            output += ClearSequence(colour);
            screen.Invalidate();
        }
        if (termRows < frame->Rows) {
            *folded = FoldToRows(*frame, termRows);
            screen.Update(*folded, termRows, output);
        } else {
            screen.Update(*frame, termRows, output);
        }
        Flush();
        redraw = false;
        lastPresent = Clock::now();
    }

    Key WaitKey(const Machine& machine) {
        ReadInput(0);
        Present(machine);
        for (;;) {
            if (auto key = pacing.Keys().Pop()) return *key;
            ReadInput(-1);
            CheckSignals();
            // A resize or a return from the background needs the screen drawn again.
            if (redraw) Present(machine);
        }
    }

    // ---- LiveScreen ----
    void CheckClosed() override {
        if (owner.Interrupted()) throw HostClosed();
    }
    void TakeInput() override {
        ReadInput(0);
        CheckSignals();
    }
    bool ShowDue(Clock::time_point now) const override {
        return redraw || now - lastPresent >= PollFrame;
    }
    void Show(const Machine& machine) override { Present(machine); }
    Clock::time_point NextFrame() const override { return lastPresent + PollFrame; }
    // Input arriving ends the wait early.
    void WaitUntil(Clock::time_point until) override {
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
        ReadInput(static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, wait.count())));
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
    return impl_->pacing.PollKey(*impl_, machine);
}
void TerminalBackend::Beep() {
    WriteToTerminal(impl_->out, "\a", 1);
}
void TerminalBackend::PaceCellWrite(Machine& machine) {
    impl_->pacing.PaceCellWrite(*impl_, machine);
}
void TerminalBackend::PaceWork(Machine& machine, std::chrono::microseconds share) {
    impl_->pacing.PaceWork(*impl_, machine, share);
}
void TerminalBackend::Refresh(Machine& machine) {
    impl_->Present(machine);
}

}  // namespace host
