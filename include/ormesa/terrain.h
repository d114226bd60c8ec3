// Synthetic terrain: the uniform random generator and the command that fills the working
// surface "." with a random but plausible terrain ("C:TGEN", "OMI_TGEN").
//
// The generator combines three linear congruential generators in 32-bit two's-complement
// arithmetic with a shuffle table of 98 values; a given seed always gives the same sequence,
// and its state carries over from one caller to the next for the life of the library.
#pragma once
#include <cstdint>

#include "ormesa/export.h"

// Seeds the generator with -|seed| (a seed of 0 or less as it is) and discards one draw.
void RandomSeed(int32_t seed);
// The next deviate, in (-1/259200, 1); the first draw ever initialises with the seed 1.
double RandomUniform();
// Forgets every seeding: the next draw starts as the first draw of the library.
void ResetRandomGenerator();

// Replaces the working surface by a terrain of `count` points (at least 100), seeded from
// the option `genseed` (0: from the clock), and sets the contour and paint options to it.
void SyntheticTerrain(int32_t count);

OM_EXPORT int u_gen(void);  // "C:TGEN": asks for the point count
OM_EXPORT int a_gen(void);  // "OMI_TGEN" count [seed]
