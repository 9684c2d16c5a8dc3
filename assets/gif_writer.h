// A small GIF89a writer for the demo pictures: median-cut palette, LZW with
// clear codes, optional looping with per-frame delays. No Qt here, so that
// benchmarks and fuzz seeds can make GIF files with it too.
#pragma once

#include <cstdint>
#include <vector>

namespace marlowen::art {

// Pixels as 0xRRGGBB (any bits above 24 are ignored), row after row.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

struct GifOptions {
    // Delay of each frame in hundredths of a second; the last value is used
    // for frames beyond the list. Empty: no graphic control extension at all.
    std::vector<int> delaysCs;
    // Adds the NETSCAPE2.0 application extension (0 = loop for ever).
    bool loop = false;
    int loopCount = 0;
    // Floyd-Steinberg error diffusion when the picture has more colours than
    // the palette. Off for animations: dithering noise would make every
    // frame differ from the one before everywhere.
    bool dither = false;
};

// At most maxColours colours that represent every pixel of every image. When
// the images hold no more distinct colours than that, the palette is exactly
// those colours (sorted); otherwise a median cut weighted by pixel counts.
std::vector<uint32_t> BuildPalette(const std::vector<RgbImage>& images, int maxColours = 256);

// Encodes the frames (all of the first frame's size) with one global colour
// table. Later frames are stored as the rectangle that changed since the
// frame before, drawn over it (disposal "leave in place"). Returns an empty
// vector when there are no frames or a frame's size does not match.
std::vector<uint8_t> EncodeGif(const std::vector<RgbImage>& frames, const GifOptions& options);

// The LZW data of one image: the minimum code size byte is not included,
// the result is the packed code stream before it is cut into sub-blocks.
std::vector<uint8_t> LzwEncode(const std::vector<uint8_t>& indices, int minCodeSize);

}  // namespace marlowen::art
