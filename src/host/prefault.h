// Memory that is touched whole as soon as it is made: its pages are made present with one
// system call instead of one page fault each (a fault costs about 1.5 us on a virtual machine,
// and the program's large records would take some 200 of them in a run). Header only, so that
// the decoder's folder uses it without linking the host's.
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>

#if !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#include <unistd.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace host {

// Makes the whole pages inside [p, p + n) present and writable where the system can (nothing
// happens where it cannot: a kernel older than 5.14 refuses the advice, and the pages then
// fault as before). Small ranges are left to their faults: the call would cost more.
inline void PrefaultPages(void* p, std::size_t n) {
#if defined(MADV_POPULATE_WRITE) && !defined(__EMSCRIPTEN__)
    static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = (reinterpret_cast<std::uintptr_t>(p) + page - 1) / page * page;
    const auto end = (reinterpret_cast<std::uintptr_t>(p) + n) / page * page;
    if (end <= start || end - start < 16 * page) return;
    ::madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#else
    (void)p;
    (void)n;
#endif
}

// For a program that makes its large records one after another: they come from the heap instead
// of mappings of their own, and what is freed stays in the process, so a record made after
// another is gone takes that one's pages instead of fresh ones (each fresh page is cleared by
// the system and costs about 2 us on a virtual machine). Called once, before anything large is
// made.
inline void KeepFreedPages() {
#if defined(__GLIBC__) && defined(M_MMAP_THRESHOLD)
    ::mallopt(M_MMAP_THRESHOLD, 4 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 16 << 20);
#endif
}

// A base for a large record made with new and filled whole by its constructor: its memory is
// made present before the constructor runs.
template <typename T>
struct PrefaultedAllocation {
    static void* operator new(std::size_t n) {
        void* p = ::operator new(n);
        PrefaultPages(p, n);
        return p;
    }
    static void operator delete(void* p) noexcept { ::operator delete(p); }
};

}  // namespace host
