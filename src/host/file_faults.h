// Failures a test plants in the file layer: the nth next operation of a kind, on any file or on
// files of one name, fails with a chosen errno, as the host would have failed it.
#pragma once
#include <map>
#include <string>
#include <string_view>

namespace host {

// OpenForWrite: the open with write access of a file that exists (a read-only medium);
// PutInPlace: the rename that gives a file written whole its name; Delete: a delete by name
// or by mask, counted per file.
enum class FaultOp { Create, Open, Write, OpenForWrite, PutInPlace, Delete };

class FileFaults {
  public:
    // The nth next operation of that kind (1 = the very next) fails with errno err; nth < 1
    // withdraws a pending fault. A fileName counts only operations on files of that name (the
    // last component of the name the program gave, without regard to case); every: from the
    // nth on, every such operation fails.
    void Inject(FaultOp op, int nth, int err, std::string_view fileName, bool every);
    // Counts an operation of that kind on the file the program named `name`: the errno it must
    // fail with, or 0.
    int Take(FaultOp op, std::string_view name);

  private:
    struct Fault {
        int Countdown;
        int Err;
        std::string FileName;  // empty: any file
        bool Every = false;
    };
    std::map<FaultOp, Fault> faults_;
};

}  // namespace host
