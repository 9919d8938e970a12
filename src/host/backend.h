// How a person sees the emulated machine. The machine calls its backend at the few points
// where time passes for the user: waiting for a key, polling, paced cell writes and beeps.
#pragma once
#include <chrono>
#include <optional>

#include "host/key.h"

namespace host {

class Machine;

enum class Adapter { Vga, Colour, Mono };

class Backend {
  public:
    virtual ~Backend() = default;
    virtual Adapter AdapterKind() const = 0;
    // Blocks until the person presses a key. A backend without a keyboard (headless)
    // throws ScriptExhausted; a closed window throws HostClosed.
    virtual Key WaitKey(Machine& machine) = 0;
    // Returns a key only if one is pending.
    virtual std::optional<Key> PollKey(Machine& machine) = 0;
    virtual void Beep() {}
    // One direct cell write of a zooming frame: the real machine waited for the horizontal
    // retrace here, which is what made the zoom visible.
    virtual void PaceCellWrite(Machine&) {}
    // Whether PaceCellWrite does anything: when not, a cell write costs no call here.
    virtual bool PacesCellWrites() const { return true; }
    // One row of a rendering is done; it should take share of the time a person watches the
    // picture form. A backend that shows the machine keeps showing it (and reading keys) until
    // the row is due.
    virtual void PaceWork(Machine&, std::chrono::microseconds /*share*/) {}
    // The machine changed in a way worth showing now (mode switch, end of a screen).
    virtual void Refresh(Machine&) {}
    // Called at every key the program asks for, typed ahead or not: a backend that learnt of
    // an interrupt throws HostClosed here.
    virtual void CheckInterrupt(Machine&) {}
};

// Tests and scripted runs: no keyboard of its own, nothing shown. While one exists, SIGINT,
// SIGTERM and SIGHUP end the run as a closed window does (exit status 4, dumps written).
class HeadlessBackend : public Backend {
  public:
    explicit HeadlessBackend(Adapter adapter = Adapter::Vga);
    ~HeadlessBackend() override;
    HeadlessBackend(const HeadlessBackend&) = delete;
    HeadlessBackend& operator=(const HeadlessBackend&) = delete;
    Adapter AdapterKind() const override { return adapter_; }
    Key WaitKey(Machine& machine) override;
    std::optional<Key> PollKey(Machine&) override { return std::nullopt; }
    bool PacesCellWrites() const override { return false; }
    void CheckInterrupt(Machine&) override;

  private:
    Adapter adapter_;
};

}  // namespace host
