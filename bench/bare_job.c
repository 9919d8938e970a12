/* bare_job GIF OUT: the least a process can do for the job's files, the yardstick of
 * job_vs_bare_process. It reads the whole GIF and writes a 64,007-byte file (the size of a
 * 320x200 result) made from its bytes, with plain system calls and the C library only. */
#include <fcntl.h>
#include <unistd.h>

enum { ResultSize = 64007, MaxInput = 1 << 20 };

static unsigned char input[MaxInput];
static unsigned char result[ResultSize];

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const int in = open(argv[1], O_RDONLY | O_CLOEXEC);
    if (in < 0) return 1;
    long total = 0;
    for (;;) {
        const ssize_t n = read(in, input + total, (size_t)(MaxInput - total));
        if (n < 0) return 1;
        if (n == 0) break;
        total += n;
    }
    close(in);
    if (total == 0) return 1;
    for (long i = 0; i < ResultSize; ++i) result[i] = input[i % total];
    const int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) return 1;
    if (write(out, result, ResultSize) != ResultSize) return 1;
    return close(out) == 0 ? 0 : 1;
}
