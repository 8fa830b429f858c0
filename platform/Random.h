#pragma once

#include <cstdint>

// The program's pseudo-random generator: one 32-bit linear congruential state, 0 at start.
// Random(n) advances the state and yields the upper 32 bits of state * n, 0 to n - 1.
std::uint32_t Random(std::uint32_t range);
std::uint32_t RandSeed();
void SetRandSeed(std::uint32_t seed);
