// The program's decoder against giflib, an independent decoder, on GIFs
// made by a real encoder: both must give the colour indices encoded.
#include <gtest/gtest.h>

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <numeric>
#include <vector>

#include <QImage>

#include "bmp_renderer.h"
#include "gif_builder.h"
#include "gif_image.h"
#include "gif_reader.h"

using namespace marlowen;
using namespace marlowen::giftest;

namespace {

struct MemoryInput {
    const Bytes* bytes;
    std::size_t at = 0;
};

int ReadFromMemory(GifFileType* file, GifByteType* to, int count) {
    auto* in = static_cast<MemoryInput*>(file->UserData);
    const std::size_t n = std::min(static_cast<std::size_t>(count), in->bytes->size() - in->at);
    std::memcpy(to, in->bytes->data() + in->at, n);
    in->at += n;
    return static_cast<int>(n);
}

// The first frame's colour indices as giflib decodes them.
Bytes GiflibFirstFrame(const Bytes& gif) {
    MemoryInput input{&gif};
    int error = 0;
    GifFileType* file = DGifOpen(&input, ReadFromMemory, &error);
    if (!file) return {};
    Bytes indices;
    if (DGifSlurp(file) == GIF_OK && file->ImageCount > 0) {
        const SavedImage& image = file->SavedImages[0];
        const std::size_t count =
            static_cast<std::size_t>(image.ImageDesc.Width) * static_cast<std::size_t>(image.ImageDesc.Height);
        indices.assign(image.RasterBits, image.RasterBits + count);
    }
    DGifCloseFile(file, &error);
    return indices;
}

}  // namespace

TEST(GifPeers, ALongRunOfOneColourDecodesAsGiflibDecodesIt) {
    // 3000 x 3000 pixels, index 1 down to row 2899 and index 2 below: the
    // encoder's strings grow to 4091 bytes before its table is full. A few
    // kilobytes of file.
    const int side = 3000, band = 2900;
    Bytes indices(static_cast<std::size_t>(side) * side, 1);
    std::fill(indices.begin() + static_cast<std::ptrdiff_t>(band) * side, indices.end(), 2);
    const std::vector<Rgb> lut = {Rgb{0, 0, 0}, Rgb{255, 0, 0}, Rgb{0, 255, 0}, Rgb{0, 0, 255}};
    GifBuilder gif;
    gif.Screen(side, side, lut).Image({0, 0, side, side, false, {}, 2}, indices).Trailer();
    ASSERT_LT(gif.bytes().size(), 10000u);

    const Bytes peer = GiflibFirstFrame(gif.bytes());
    ASSERT_EQ(peer, indices);

    auto reader = std::make_shared<cGifReader>();
    ASSERT_TRUE(reader->InitFromMemory(gif.bytes().data(), gif.bytes().size()));
    cBmpRenderer renderer;
    ASSERT_FALSE(renderer.Init(reader).Failed());
    ASSERT_TRUE(renderer.MoveNext().ValueOr(false));
    Bytes ours = reader->ImageBits();
    ours.pop_back();
    EXPECT_TRUE(ours == peer) << "pixels that differ: "
                              << std::inner_product(ours.begin(), ours.end(), peer.begin(), std::size_t{0},
                                                    std::plus<>(), std::not_equal_to<>());

    // The picture the page and the viewer show: the band stays in place
    // down to the last row.
    const auto picture = Image(renderer);
    ASSERT_FALSE(picture.Failed());
    const QImage& image = picture.Value();
    for (int y : {0, band - 1}) EXPECT_EQ(image.pixel(side - 1, y) | 0xFF000000u, qRgb(255, 0, 0)) << y;
    for (int y : {band, side - 1}) EXPECT_EQ(image.pixel(side - 1, y) | 0xFF000000u, qRgb(0, 255, 0)) << y;
}
