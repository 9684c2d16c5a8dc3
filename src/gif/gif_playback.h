// How long the viewer shows a frame, shared by the viewer and marlowen-tool.
#pragma once

#include <cstdint>

namespace marlowen {

// Milliseconds for a frame delay in hundredths of a second: delays below 8
// (including negative ones) are shown for 80 ms.
constexpr std::int32_t ViewerFrameIntervalMs(std::int32_t delayHundredths) {
    return delayHundredths < 8 ? 80 : delayHundredths * 10;
}

}  // namespace marlowen
