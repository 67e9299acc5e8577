#pragma once
// VYX_UNTRACED marks a small helper whose compares are positions, lengths and byte classes of a
// scan: nothing a fuzzer's compare tracing could turn into a better input. The fuzz build
// (VYX_FUZZ_UNTRACED) keeps such a helper out of line and without coverage hooks, which the text
// scans would otherwise call several times a token; every other build inlines it.
#if defined(VYX_FUZZ_UNTRACED) && defined(__clang__)
#define VYX_UNTRACED __attribute__((noinline, no_sanitize("coverage")))
#else
#define VYX_UNTRACED inline
#endif
