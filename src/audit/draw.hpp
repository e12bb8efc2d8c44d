// A reproducible random draw: the same seed and the same ordered list give the same
// picks on every compiler, standard library and machine.
//
// The engine is std::mt19937, whose output sequence the language fixes. Its
// distributions, std::shuffle and std::sample are not fixed, so bounded numbers come
// from the raw 32-bit outputs by rejection, and k distinct items are chosen by a
// partial Fisher–Yates pass over a copy of the list: for i = 0 … k−1, swap item i with
// item i + below(n − i); the first k items, in that order, are the draw.
#pragma once

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace hj::audit {

class Draw {
public:
    explicit Draw(std::uint32_t seed) : gen_(seed) {}

    // A uniform whole number in [0, n); n must be at least 1.
    std::uint32_t below(std::uint32_t n);

    // min(k, size) distinct items of the list, in draw order.
    template <class T>
    std::vector<T> pick(std::vector<T> items, std::size_t k) {
        std::size_t n = items.size();
        if (k > n) k = n;
        for (std::size_t i = 0; i < k; ++i) {
            std::size_t j = i + below(static_cast<std::uint32_t>(n - i));
            if (j != i) std::swap(items[i], items[j]);
        }
        items.resize(k);
        return items;
    }

private:
    std::mt19937 gen_;
};

}  // namespace hj::audit
