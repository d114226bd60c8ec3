// The uniform random generator of the synthetic terrain (see terrain.h).
//
// Signed 32-bit overflow is undefined in C++, so every step multiplies and adds in unsigned
// arithmetic and converts back, which gives the two's-complement wrap-around the sequence is
// defined with; % keeps the sign of the dividend, so the second generator can go negative.
#include <cstdint>

#include "ormesa/terrain.h"

namespace {

constexpr int32_t M1 = 259200, IA1 = 7141, IC1 = 54773;
constexpr int32_t M2 = 217728, IA2 = 84589, IC2 = 45989;
constexpr int32_t M3 = 243000, IA3 = 4561, IC3 = 51349;
constexpr double RM1 = 1.0 / M1, RM2 = 1.0 / M2;
constexpr int kTableSize = 98;

struct RandomState {
    int32_t ix1 = 0, ix2 = 0, ix3 = 0;
    double r[kTableSize] = {};
    bool initialised = false;
};
RandomState Random;

int32_t Wrap(uint32_t value) { return static_cast<int32_t>(value); }

int32_t Step(int32_t x, int32_t a, int32_t c, int32_t m) {
    return Wrap(static_cast<uint32_t>(a) * static_cast<uint32_t>(x) + static_cast<uint32_t>(c)) % m;
}

void Step1() { Random.ix1 = Step(Random.ix1, IA1, IC1, M1); }
void Step2() { Random.ix2 = Step(Random.ix2, IA2, IC2, M2); }
void Step3() { Random.ix3 = Step(Random.ix3, IA3, IC3, M3); }

double Value() { return (Random.ix1 + Random.ix2 * RM2) * RM1; }

void Initialise(int32_t seed) {
    Random.ix1 = Wrap(static_cast<uint32_t>(IC1) - static_cast<uint32_t>(seed)) % M1;
    Step1();
    Random.ix2 = Random.ix1 % M2;
    Step1();
    Random.ix3 = Random.ix1 % M3;
    for (double& slot : Random.r) {
        Step1();
        Step2();
        slot = Value();
    }
    Random.initialised = true;
}

double Draw() {
    if (!Random.initialised) Initialise(1);
    Step1();
    Step2();
    Step3();
    int32_t j = (97 * Random.ix3) / M3 + 1;  // 1 to 97
    // Only a seed beyond +-2147428874 wraps the first generator negative, and the third
    // with it: the draw then still stays inside the table.
    if (j < 1) j = 1 - j % 97;
    const double result = Random.r[j];
    Random.r[j] = Value();
    return result;
}

}  // namespace

void RandomSeed(int32_t seed) {
    // -|seed| in wrap-around arithmetic (the most negative seed stays itself).
    Initialise(seed > 0 ? Wrap(0u - static_cast<uint32_t>(seed)) : seed);
    Draw();
}

double RandomUniform() { return Draw(); }

void ResetRandomGenerator() { Random = RandomState(); }
