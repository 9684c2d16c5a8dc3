// The table of powers of two that the reader and the renderer shift and
// mask with: entry -1 is 0, entry k is 2^k, entry 31 is the bit pattern
// 0x80000000 (the most negative 32-bit value).
#pragma once

#include <array>
#include <cstdint>

namespace marlowen {

inline constexpr std::array<std::int32_t, 33> kGifPow2Table = [] {
    std::array<std::int32_t, 33> table{};
    table[0] = 0;
    for (int k = 0; k <= 30; ++k) table[static_cast<std::size_t>(k) + 1] = std::int32_t{1} << k;
    table[32] = INT32_MIN;
    return table;
}();

// Entry `index` (-1 to 31) of the table; callers keep the index in range.
constexpr std::int32_t GifPow2(std::int32_t index) {
    return kGifPow2Table[static_cast<std::size_t>(index + 1)];
}

}  // namespace marlowen
