#pragma once
// What every fuzz target shares: a check that aborts (so libFuzzer keeps the input) with a
// message naming the broken property.
#include <cstdio>
#include <cstdlib>

#define QM_FUZZ_CHECK(condition)                                                       \
    do {                                                                               \
        if (!(condition)) {                                                            \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                              \
        }                                                                              \
    } while (0)
