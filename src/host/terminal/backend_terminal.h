// The machine on an ANSI terminal: code page 437 shown as Unicode, the 16 text colours, blink,
// the cursor, and a raw keyboard whose escape sequences become PC keys. The terminal is put
// back as it was on every way out: a normal end, an exception, Ctrl-C and signals.
#pragma once
#include <memory>

#include "host/backend.h"

namespace host {

class TerminalBackend : public Backend {
  public:
    // Takes over the terminal on stdin and stdout; throws std::runtime_error when they are not
    // both terminals, when TERM says the terminal cannot place its cursor (dumb), or when it is
    // already taken over.
    TerminalBackend();
    ~TerminalBackend() override;
    TerminalBackend(const TerminalBackend&) = delete;
    TerminalBackend& operator=(const TerminalBackend&) = delete;

    // colour, or mono when NO_COLOR is set.
    Adapter AdapterKind() const override;
    Key WaitKey(Machine& machine) override;
    std::optional<Key> PollKey(Machine& machine) override;
    void Beep() override;
    void PaceCellWrite(Machine& machine) override;
    void PaceWork(Machine& machine, std::chrono::microseconds share) override;
    void Refresh(Machine& machine) override;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The adapter a terminal with this NO_COLOR value (null when unset) is shown as.
Adapter TerminalAdapter(const char* noColor);
// Throws std::runtime_error, with the reason in a few words, for a TERM value (null when
// unset) whose terminal cannot show the screen.
void CheckTerminalKind(const char* term);

}  // namespace host
