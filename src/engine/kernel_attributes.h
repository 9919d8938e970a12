// How the vector kernels of the engine are declared: each carries the instruction set it is
// compiled for and is inlined into the span loop built for that set (colour_engine_simd.cpp),
// so no kernel is ever called across sets. Shared by the search and the block averages.
#pragma once

#define HUEWARP_KERNEL(isa) __attribute__((target(isa), always_inline)) inline
// AVX-512 with byte and word lanes, and AVX2 for the 256-bit halves.
#define HUEWARP_AVX512 "avx2,avx512f,avx512bw"
