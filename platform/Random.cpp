/*
 * Draws numbers from one shared state, so SetRandSeed() with an earlier RandSeed() value repeats
 * what followed.
 */
#include "platform/Random.h"

namespace {
std::uint32_t state = 0;
}

std::uint32_t Random(std::uint32_t range) {
    state = state * 134775813u + 1u;
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(state) * range) >> 32);
}

std::uint32_t RandSeed() {
    return state;
}

void SetRandSeed(std::uint32_t seed) {
    state = seed;
}
