#pragma once
// The game's random numbers: one seedable generator per engine, so a headless
// run with the same seed and the same input plays the same game.
#include <cstdint>
#include <random>

namespace tri {

class Random {
public:
    explicit Random(uint64_t seed = 0) : gen_(seed) {}
    void seed(uint64_t s) { gen_.seed(s); }
    // A float in [min, max] (both ends included).
    float range(float min, float max) {
        if (!(max > min)) return min;
        return std::uniform_real_distribution<float>(min, std::nextafter(max, max + 1.0f))(gen_);
    }
    // An int in [min, maxExclusive); min when the range is empty.
    int range(int min, int maxExclusive) {
        if (maxExclusive <= min) return min;
        return std::uniform_int_distribution<int>(min, maxExclusive - 1)(gen_);
    }
    // A float in [0, 1].
    float value() { return range(0.0f, 1.0f); }

private:
    std::mt19937_64 gen_;
};

}  // namespace tri
