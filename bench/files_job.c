/* files_job GIF: the files of the 320x200 job made with plain system calls and nothing else,
 * the yardstick of job_vs_files_job. In the current directory, as the job leaves it: the
 * folder's write probe twice (a file made, written, deleted, and the free space asked), the GIF
 * read whole, TEMP.RAW (640x480) pre-sized with zeros and written again, the three small work
 * files, TEMP.IMG written under a hidden name and renamed, TEMP.RAW read twice (the preview
 * and the passes), and PIC.BLD and PIC.PLT written whole under hidden names and renamed
 * without replacing. The bytes are made from the GIF's; no picture is decoded or converted.
 * Plain C with the C library only, as bare_job. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/statfs.h>
#include <unistd.h>

enum {
    MaxInput = 1 << 20,
    RasterBytes = 640 * 480,
    GatherBytes = 65280, /* the writes of 102 rows of 640 gathered into one */
    ResultBytes = 64007,
    PaletteBytes = 784
};

static unsigned char input[MaxInput];
static unsigned char raster[RasterBytes];
static unsigned char zeros[GatherBytes];
static unsigned char result[ResultBytes];

static int Fail(const char* what) {
    perror(what);
    return 1;
}

static int WriteAll(int fd, const void* bytes, size_t n, off_t at) {
    return pwrite(fd, bytes, n, at) == (ssize_t)n ? 0 : -1;
}

/* The raster's bytes in gathered blocks, as the rows reach the file. */
static int WriteRaster(int fd, const unsigned char* bytes, int step) {
    for (size_t at = 0; at < RasterBytes; at += GatherBytes) {
        const size_t n = RasterBytes - at < GatherBytes ? RasterBytes - at : GatherBytes;
        if (WriteAll(fd, bytes + at * (size_t)step, n, (off_t)at) != 0) return -1;
    }
    return 0;
}

static int Probe(void) {
    const int fd = open("ruready.now", O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 || WriteAll(fd, "./", 2, 0) != 0 || close(fd) != 0) return -1;
    struct statfs space;
    return unlink("ruready.now") == 0 && statfs(".", &space) == 0 ? 0 : -1;
}

static int SmallFile(const char* name, const char* text) {
    const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    const size_t n = strlen(text);
    if (write(fd, text, n) != (ssize_t)n) return -1;
    return close(fd);
}

/* A file written whole under a hidden name, then given its own. */
static int Staged(const char* hidden, const char* name, const void* bytes, size_t n) {
    const int fd = open(hidden, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 || WriteAll(fd, bytes, n, 0) != 0 || close(fd) != 0) return -1;
    return renameat2(AT_FDCWD, hidden, AT_FDCWD, name, RENAME_NOREPLACE);
}

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    if (Probe() != 0) return Fail("probe");
    const int gif = open(argv[1], O_RDONLY | O_CLOEXEC);
    if (gif < 0) return Fail(argv[1]);
    const ssize_t total = pread(gif, input, MaxInput, 0);
    close(gif);
    if (total <= 0) return Fail("read");
    if (Probe() != 0) return Fail("probe");

    const int raw = open("TEMP.RAW", O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (raw < 0 || WriteRaster(raw, zeros, 0) != 0) return Fail("TEMP.RAW");
    for (size_t i = 0; i < RasterBytes; ++i) raster[i] = input[i % (size_t)total] & 15;
    if (WriteRaster(raw, raster, 1) != 0 || close(raw) != 0) return Fail("TEMP.RAW");
    if (SmallFile("TEMP.PLT", "a palette's worth of bytes, more or less") != 0 ||
        SmallFile("TEMP.X&Y", " 160 \r\n 140 \r\n") != 0 || SmallFile("TEMP.DRV", "./\r\n") != 0 ||
        Staged(".TEMP.IMG.hidden", "TEMP.IMG", " 640 \r\n 480 \r\n", 14) != 0)
        return Fail("work files");

    for (int pass = 0; pass < 2; ++pass) {
        const int fd = open("TEMP.RAW", O_RDONLY | O_CLOEXEC);
        if (fd < 0 || pread(fd, raster, RasterBytes, 0) != RasterBytes) return Fail("TEMP.RAW");
        close(fd);
    }
    for (size_t i = 0; i < ResultBytes; ++i) result[i] = raster[(i * 4) % RasterBytes];
    if (Staged(".PIC.BLD.hidden", "PIC.BLD", result, ResultBytes) != 0 ||
        Staged(".PIC.PLT.hidden", "PIC.PLT", result, PaletteBytes) != 0)
        return Fail("result");
    return 0;
}
