// The terminal while a terminal backend has it, and the signals that must give it back. Raw
// mode, the alternate screen and the hidden cursor are undone on every way out: the backend's
// end, exit(), an interrupt sent again while the first is on its way out, a crash, and a stop
// (taken over again when the program goes on). Signal handlers reach only global state, so
// one owner at a time holds the terminal.
#pragma once
#include <cstddef>

namespace host {

// Writes all of data to fd, waiting while the terminal is busy; gives up in silence when the
// terminal is gone. Safe in a signal handler.
void WriteToTerminal(int fd, const char* data, std::size_t size) noexcept;
// The bytes that clear the screen: to black with colours, as the PC's was; to the terminal's
// own colours without.
const char* ClearSequence(bool colour);

class TerminalOwner {
  public:
    // Takes over the terminal on in and out: saves its settings, installs the handlers, and
    // enters raw mode and the alternate screen, cleared. Throws std::runtime_error when the
    // settings cannot be read or another owner holds the terminal.
    TerminalOwner(int in, int out, bool colour);
    // Gives the terminal back as it was found, and the signals their handlers.
    ~TerminalOwner();
    TerminalOwner(const TerminalOwner&) = delete;
    TerminalOwner& operator=(const TerminalOwner&) = delete;

    // Readable once a signal has arrived, so that a wait on the terminal wakes up.
    int WakeFd() const;
    void DrainWake();
    // An interrupt arrived (a signal, Ctrl-C read as a byte, the terminal hung up): the run
    // ends.
    bool Interrupted() const;
    void Interrupt();
    // Since the last call the terminal was resized.
    bool TakeResized();
    // Since the last call the program was stopped and went on: the terminal is taken over
    // again, and the screen must be drawn anew.
    bool TakeContinued();
};

}  // namespace host
