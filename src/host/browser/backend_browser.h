// The machine in a web page: a canvas at whole-number scales with the 4:3 shape, keys from the
// page, beeps through the page's sound (or a flash when the browser keeps it silent). Time
// passes by giving the browser its turn (Asyncify): while the program waits or paces, the page
// paints and delivers keys.
#pragma once
#include <memory>
#include <string_view>

#include "host/backend.h"
#include "host/browser/page_keys.h"

namespace host {

class BrowserBackend : public Backend {
  public:
    // Throws std::runtime_error when the program does not run in the page (node, say).
    BrowserBackend();
    ~BrowserBackend() override;
    BrowserBackend(const BrowserBackend&) = delete;
    BrowserBackend& operator=(const BrowserBackend&) = delete;

    Adapter AdapterKind() const override { return Adapter::Vga; }
    Key WaitKey(Machine& machine) override;
    std::optional<Key> PollKey(Machine& machine) override;
    void Beep() override;
    void PaceCellWrite(Machine& machine) override;
    void PaceWork(Machine& machine, std::chrono::microseconds share) override;
    void Refresh(Machine& machine) override;

    // A key the page reports; false when the program has no use for it (the page leaves it to
    // the browser).
    bool PageKey(std::string_view key, PageModifiers modifiers);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace host
