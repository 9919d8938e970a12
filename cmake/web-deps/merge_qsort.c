/* qsort for the web page's build of libimagequant: a top-down merge sort that splits at half
 * (rounded down) and takes the left element whenever the comparison does not put it after the
 * right one. That is the order glibc's qsort gives on Debian for the small arrays libimagequant
 * sorts, including under its comparisons that never answer "equal"; emscripten's C library
 * sorts with a smoothsort, which orders such ties otherwise, and the page's pictures would then
 * differ from the command's. */
#include <stdlib.h>
#include <string.h>

typedef int (*Comparison)(const void*, const void*);

static void merge_sort(char* base, size_t count, size_t size, Comparison compare, char* scratch) {
    if (count < 2) return;
    const size_t left = count / 2;
    char* a = base;
    char* b = base + left * size;
    merge_sort(a, left, size, compare, scratch);
    merge_sort(b, count - left, size, compare, scratch);
    size_t leftToGo = left;
    size_t rightToGo = count - left;
    char* out = scratch;
    while (leftToGo > 0 && rightToGo > 0) {
        if (compare(a, b) <= 0) {
            memcpy(out, a, size);
            a += size;
            --leftToGo;
        } else {
            memcpy(out, b, size);
            b += size;
            --rightToGo;
        }
        out += size;
    }
    /* What is left of the right half is in its place already. */
    memcpy(out, a, leftToGo * size);
    memcpy(base, scratch, (count - rightToGo) * size);
}

/* Without memory for the merge: an insertion sort under the same rule, which keeps the order of
 * elements the comparison calls equal. */
static void insertion_sort(char* base, size_t count, size_t size, Comparison compare) {
    for (size_t i = 1; i < count; ++i) {
        for (size_t j = i; j > 0; --j) {
            char* const before = base + (j - 1) * size;
            char* const here = base + j * size;
            if (compare(before, here) <= 0) break;
            for (size_t k = 0; k < size; ++k) {
                const char swap = before[k];
                before[k] = here[k];
                here[k] = swap;
            }
        }
    }
}

void qsort(void* base, size_t count, size_t size, Comparison compare) {
    if (count < 2 || size == 0) return;
    char* const scratch = count <= (size_t)-1 / size ? malloc(count * size) : NULL;
    if (scratch == NULL) {
        insertion_sort(base, count, size, compare);
        return;
    }
    merge_sort(base, count, size, compare, scratch);
    free(scratch);
}
