// cBmpRenderer and its picture hand-off on GIF files built byte by byte.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <QImage>

#include "bmp_renderer.h"
#include "gif_builder.h"
#include "gif_image.h"
#include "gif_reader.h"
#include "gif_test_support.h"

using namespace marlowen;
using namespace marlowen::giftest;

namespace {

// Colour table entries used below.
const Rgb kRed{255, 0, 0};
const Rgb kGreen{0, 255, 0};
const Rgb kBlue{0, 0, 255};
const Rgb kWhite{255, 255, 255};
const std::vector<Rgb> kLut = {Rgb{}, kRed, kGreen, kBlue, kWhite, Rgb{10, 20, 30}, Rgb{}, Rgb{}};

QRgb ToQRgb(Rgb c) { return qRgb(c.r, c.g, c.b); }

// Reader and renderer over a GIF in memory, rewound and ready.
struct Composer {
    explicit Composer(Bytes gif) : bytes(std::move(gif)), reader(std::make_shared<cGifReader>()) {
        EXPECT_TRUE(reader->InitFromMemory(bytes.data(), bytes.size(), "test.gif"));
        EXPECT_TRUE(reader->MoveFirst());
        EXPECT_FALSE(renderer.Init(reader).Failed());
        const auto first = renderer.MoveFirst();
        EXPECT_TRUE(!first.Failed() && first.Value());
    }
    // Composes the next frame and gives its picture (a null picture when
    // there is no next frame).
    QImage Next() {
        const auto moved = renderer.MoveNext();
        if (moved.Failed() || !moved.Value()) return {};
        const auto image = Image(renderer);
        EXPECT_FALSE(image.Failed());
        return image.Failed() ? QImage() : image.Value();
    }
    std::vector<QImage> All() {
        std::vector<QImage> frames;
        for (QImage frame = Next(); !frame.isNull(); frame = Next()) frames.push_back(frame);
        return frames;
    }
    Bytes bytes;
    std::shared_ptr<cGifReader> reader;
    cBmpRenderer renderer;
};

// Every pixel of the picture, row by row, as qRgb values.
std::vector<QRgb> Pixels(const QImage& image) {
    std::vector<QRgb> pixels;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) pixels.push_back(image.pixel(x, y) | 0xFF000000u);
    return pixels;
}

}  // namespace

TEST(BmpRenderer, RowsAreAlignedToFourBytes) {
    for (const auto& [width, stride] : std::vector<std::pair<int, int>>{{3, 12}, {4, 12}, {8, 24}, {1, 4}, {5, 16}}) {
        GifBuilder gif;
        gif.Screen(width, 2, kLut).Image({0, 0, width, 2, false, {}, 3}, Bytes(static_cast<std::size_t>(width) * 2, 1));
        Composer composer(gif.Trailer().bytes());
        ASSERT_FALSE(composer.Next().isNull());
        const auto frame = composer.renderer.CurrentFrame();
        ASSERT_FALSE(frame.Failed());
        EXPECT_EQ(frame.Value().stride, stride) << width;
        EXPECT_EQ(frame.Value().size, static_cast<std::size_t>(stride * 2 + 1)) << width;
    }
}

TEST(BmpRenderer, PictureIsTheScreenInScreenFormat) {
    GifBuilder gif;
    gif.Screen(3, 2, kLut).Image({0, 0, 3, 2, false, {}, 3}, {1, 2, 3, 4, 5, 0}).Trailer();
    Composer composer(gif.bytes());
    const QImage image = composer.Next();
    ASSERT_EQ(image.size(), QSize(3, 2));
    EXPECT_EQ(image.format(), QImage::Format_RGB32);
    EXPECT_EQ(Pixels(image), (std::vector<QRgb>{ToQRgb(kRed), ToQRgb(kGreen), ToQRgb(kBlue), ToQRgb(kWhite),
                                                qRgb(10, 20, 30), qRgb(0, 0, 0)}));
    // The frame bytes are blue, green, red; pixel (1, 1) starts at 12 + 3.
    const auto frame = composer.renderer.CurrentFrame();
    ASSERT_FALSE(frame.Failed());
    EXPECT_EQ(frame.Value().data[15], 30);
    EXPECT_EQ(frame.Value().data[16], 20);
    EXPECT_EQ(frame.Value().data[17], 10);
}

TEST(BmpRenderer, TransparentPixelsOfTheFirstFrameAreBlack) {
    GifBuilder gif;
    gif.Screen(2, 2, kLut, 4).Control(0, 0, 1).Image({0, 0, 2, 2, false, {}, 3}, {1, 2, 1, 3}).Trailer();
    Composer composer(gif.bytes());
    EXPECT_EQ(Pixels(composer.Next()),
              (std::vector<QRgb>{qRgb(0, 0, 0), ToQRgb(kGreen), qRgb(0, 0, 0), ToQRgb(kBlue)}));
}

TEST(BmpRenderer, DisposalDecidesWhatTheNextFrameStartsFrom) {
    // A white screen-filling frame, then a red 1x1 frame at (1, 0) with the
    // disposal under test, then a frame that draws nothing (all transparent).
    struct Case {
        int disposal;
        std::vector<QRgb> afterwards;
    };
    const QRgb w = ToQRgb(kWhite), r = ToQRgb(kRed), black = qRgb(0, 0, 0);
    const std::vector<Case> cases = {
        {0, {w, r, w}}, {1, {w, r, w}}, {2, {w, black, w}}, {3, {w, w, w}}, {4, {w, r, w}}, {7, {w, r, w}}};
    for (const Case& c : cases) {
        GifBuilder gif;
        gif.Screen(3, 1, kLut, 3)
            .Control(1, 0)
            .Image({0, 0, 3, 1, false, {}, 3}, {4, 4, 4})
            .Control(c.disposal, 0)
            .Image({1, 0, 1, 1, false, {}, 3}, {1})
            .Control(1, 0, 0)
            .Image({0, 0, 3, 1, false, {}, 3}, {0, 0, 0})
            .Trailer();
        Composer composer(gif.bytes());
        const auto frames = composer.All();
        ASSERT_EQ(frames.size(), 3u);
        EXPECT_EQ(Pixels(frames[1]), (std::vector<QRgb>{w, r, w})) << c.disposal;
        EXPECT_EQ(Pixels(frames[2]), c.afterwards) << c.disposal;
    }
}

TEST(BmpRenderer, RestoreToPreviousAfterSeveralFrames) {
    // Frames kept (1), restored (3, 2) and kept again, in one run: each frame
    // starts from exactly the screen its predecessor's disposal left.
    GifBuilder gif;
    gif.Screen(4, 1, kLut)
        .Control(1, 0)
        .Image({0, 0, 4, 1, false, {}, 3}, {4, 4, 4, 4})
        .Control(3, 0)
        .Image({0, 0, 1, 1, false, {}, 3}, {1})
        .Control(2, 0)
        .Image({1, 0, 1, 1, false, {}, 3}, {2})
        .Control(1, 0)
        .Image({2, 0, 1, 1, false, {}, 3}, {3})
        .Control(3, 0)
        .Image({3, 0, 1, 1, false, {}, 3}, {1})
        .Control(1, 0, 0)
        .Image({0, 0, 1, 1, false, {}, 3}, {0})
        .Trailer();
    Composer composer(gif.bytes());
    const auto frames = composer.All();
    ASSERT_EQ(frames.size(), 6u);
    const QRgb w = ToQRgb(kWhite), r = ToQRgb(kRed), g = ToQRgb(kGreen), b = ToQRgb(kBlue), k = qRgb(0, 0, 0);
    EXPECT_EQ(Pixels(frames[0]), (std::vector<QRgb>{w, w, w, w}));
    EXPECT_EQ(Pixels(frames[1]), (std::vector<QRgb>{r, w, w, w}));
    EXPECT_EQ(Pixels(frames[2]), (std::vector<QRgb>{w, g, w, w}));
    EXPECT_EQ(Pixels(frames[3]), (std::vector<QRgb>{w, k, b, w}));
    EXPECT_EQ(Pixels(frames[4]), (std::vector<QRgb>{w, k, b, r}));
    EXPECT_EQ(Pixels(frames[5]), (std::vector<QRgb>{w, k, b, w}));
}

TEST(BmpRenderer, InterlacedRowsArePlacedByPasses) {
    // Row k of the file carries colour index k + 1 (a 16-entry table).
    std::vector<Rgb> lut;
    for (int i = 0; i < 16; ++i) lut.push_back(Rgb{static_cast<std::uint8_t>(i * 10), 0, 0});
    Bytes stored;
    for (int k = 0; k < 10; ++k) stored.push_back(static_cast<std::uint8_t>(k + 1));
    GifBuilder gif;
    gif.Screen(1, 10, lut).Image({0, 0, 1, 10, true, {}, 4}, stored).Trailer();
    Composer composer(gif.bytes());
    const QImage image = composer.Next();
    const std::vector<int> rowOfStored = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};
    for (int k = 0; k < 10; ++k) EXPECT_EQ(qRed(image.pixel(0, rowOfStored[static_cast<std::size_t>(k)])), (k + 1) * 10);
}

TEST(BmpRenderer, FramesAreClippedToTheScreen) {
    // Screen 8 x 3: a frame at left 6, 4 wide and 2 high shows its first 2
    // pixels of each row and nothing on the row below; one at (7, 2), 2 x 2,
    // only its top-left pixel; one at (65535, 65535), 2 x 2, nothing at all
    // (read as signed numbers, its last pixel would land on (0, 0)).
    GifBuilder gif;
    gif.Screen(8, 3, kLut).Control(1, 0);
    gif.Image({6, 0, 4, 2, false, {}, 3}, {1, 2, 3, 4, 1, 2, 3, 4});
    gif.Image({7, 2, 2, 2, false, {}, 3}, {3, 1, 1, 1});
    gif.Image({65535, 65535, 2, 2, false, {}, 3}, {4, 4, 4, 4}).Trailer();
    Composer composer(gif.bytes());
    const auto frames = composer.All();
    ASSERT_EQ(frames.size(), 3u);
    const QRgb k = qRgb(0, 0, 0);
    std::vector<QRgb> expected(24, k);
    expected[6] = expected[14] = ToQRgb(kRed);
    expected[7] = expected[15] = ToQRgb(kGreen);
    EXPECT_EQ(Pixels(frames[0]), expected);
    expected[23] = ToQRgb(kBlue);
    EXPECT_EQ(Pixels(frames[1]), expected);
    EXPECT_EQ(Pixels(frames[2]), expected);
    // Nothing was written past the screen's last pixel.
    const auto frame = composer.renderer.CurrentFrame();
    ASSERT_FALSE(frame.Failed());
    ASSERT_EQ(frame.Value().size, 73u);
    EXPECT_EQ(frame.Value().data[72], 0);
}

TEST(BmpRenderer, RowsBelowTheScreenAreDroppedAndLaterFramesComposed) {
    GifBuilder gif;
    gif.Screen(2, 2, kLut)
        .Control(2, 0)
        .Image({0, 1, 2, 4, false, {}, 3}, {1, 1, 2, 2, 3, 3, 4, 4})
        .Control(1, 0)
        .Image({1, 0, 1, 1, false, {}, 3}, {4})
        .Image({65535, 0, 1, 1, false, {}, 3}, {3})  // right of the screen
        .Trailer();
    Composer composer(gif.bytes());
    const auto frames = composer.All();
    ASSERT_EQ(frames.size(), 3u);
    const QRgb k = qRgb(0, 0, 0);
    EXPECT_EQ(Pixels(frames[0]), (std::vector<QRgb>{k, k, ToQRgb(kRed), ToQRgb(kRed)}));
    // Disposal 2 emptied the rows that were on the screen.
    EXPECT_EQ(Pixels(frames[1]), (std::vector<QRgb>{k, ToQRgb(kWhite), k, k}));
    EXPECT_EQ(Pixels(frames[2]), Pixels(frames[1]));
}

TEST(BmpRenderer, MoveFirstEmptiesTheScreenButKeepsTheLastPicture) {
    GifBuilder gif;
    gif.Screen(2, 1, kLut).Image({0, 0, 1, 1, false, {}, 3}, {1}).Control(1, 0);
    gif.Image({1, 0, 1, 1, false, {}, 3}, {2}).Trailer();
    Composer composer(gif.bytes());
    const auto frames = composer.All();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(Pixels(frames[1]), (std::vector<QRgb>{ToQRgb(kRed), ToQRgb(kGreen)}));
    const auto again = composer.renderer.MoveFirst();
    ASSERT_TRUE(!again.Failed() && again.Value());
    EXPECT_EQ(Pixels(Image(composer.renderer).Value()), Pixels(frames[1]));
    // The first frame after rewinding starts from an empty screen.
    EXPECT_EQ(Pixels(composer.Next()), (std::vector<QRgb>{ToQRgb(kRed), qRgb(0, 0, 0)}));
}

TEST(BmpRenderer, FailuresArePassedOnWithTheirSourceChain) {
    cBmpRenderer unbound;
    const auto noReader = unbound.Init(nullptr);
    ASSERT_TRUE(noReader.Failed());
    EXPECT_EQ(noReader.Failure().Number, kFailObjectNotSet);
    EXPECT_EQ(noReader.Failure().Source, "cBmpRenderer.Init\r\nMarlowen");
    const auto moveFirst = unbound.MoveFirst();
    ASSERT_TRUE(moveFirst.Failed());
    EXPECT_EQ(moveFirst.Failure().Source, "Marlowen");  // no trap of its own
    const auto moveNext = unbound.MoveNext();
    ASSERT_TRUE(moveNext.Failed());
    EXPECT_EQ(moveNext.Failure().Source, "cBmpRenderer.MoveNext\r\nMarlowen");

    // Before any frame has been composed there is no picture.
    GifBuilder gif;
    gif.Screen(2, 2, kLut).Trailer();
    Composer composer(gif.bytes());
    const auto image = Image(composer.renderer);
    ASSERT_TRUE(image.Failed());
    EXPECT_EQ(image.Failure().Number, kFailSubscript);
    EXPECT_EQ(image.Failure().Source, "cBmpRenderer.Image [get]\r\nMarlowen");
}

TEST(BmpRenderer, ScreenSizesNeverDecideAnAllocationUnchecked) {
    struct Case {
        int width, height;
        std::size_t limit;
        bool accepted;
    };
    // 16384 x 5462 x 3 bytes passes 256 MiB, the limit unless told another;
    // 40000 x 50 is a long thin screen; 65535 x 65535 is 12 GiB.
    constexpr std::size_t k256MiB = std::size_t{256} << 20, k1GiB = std::size_t{1} << 30;
    for (const Case& c : {Case{16384, 5462, k256MiB, false}, Case{16384, 5461, k256MiB, true},
                          Case{10000, 10000, k256MiB, false}, Case{10000, 10000, k1GiB, true},
                          Case{32767, 32767, k1GiB, false}, Case{65535, 65535, k1GiB, false},
                          Case{40000, 50, k256MiB, true}, Case{0, 0, k256MiB, true}}) {
        GifBuilder gif;
        gif.Screen(c.width, c.height, kLut).Trailer();
        auto reader = std::make_shared<cGifReader>();
        ASSERT_TRUE(reader->InitFromMemory(gif.bytes().data(), gif.bytes().size()));
        cBmpRenderer renderer;
        if (c.limit != k256MiB) renderer.SetAllocationLimit(c.limit);
        const auto init = renderer.Init(reader);
        EXPECT_EQ(!init.Failed(), c.accepted) << c.width << " x " << c.height;
        if (init.Failed()) {
            EXPECT_EQ(init.Failure().Source.rfind("cBmpRenderer.Init\r\n", 0), 0u);
        }
    }
}

TEST(BmpRenderer, A40000PixelWideScreenIsComposed) {
    GifBuilder gif;
    Bytes indices(40000 * 2, 1);
    std::fill(indices.begin() + 30000, indices.begin() + 40000, 3);
    gif.Screen(40000, 3, kLut).Image({0, 1, 40000, 2, false, {}, 3}, indices).Trailer();
    Composer composer(gif.bytes());
    const QImage image = composer.Next();
    ASSERT_EQ(image.size(), QSize(40000, 3));
    EXPECT_EQ(image.pixel(39999, 0) | 0xFF000000u, qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(29999, 1) | 0xFF000000u, ToQRgb(kRed));
    EXPECT_EQ(image.pixel(39999, 1) | 0xFF000000u, ToQRgb(kBlue));
    EXPECT_EQ(image.pixel(39999, 2) | 0xFF000000u, ToQRgb(kRed));
}

TEST(BmpRenderer, EmptyScreenGivesAnEmptyPicture) {
    GifBuilder gif;
    gif.Screen(0, 0, kLut).Image({0, 0, 2, 2, false, {}, 3}, {1, 2, 3, 4}).Trailer();
    Composer composer(gif.bytes());
    ASSERT_TRUE(composer.renderer.MoveNext().Value());
    const auto image = Image(composer.renderer);
    ASSERT_FALSE(image.Failed());
    EXPECT_TRUE(image.Value().isNull());
}

TEST(BmpRenderer, PictureOfAReaderGivenALargerFileStaysInsideTheFrame) {
    // The reader is pointed at a file with a larger screen after the
    // renderer has composed: the picture takes the new size, and what lies
    // beyond the composed frame is black.
    GifBuilder small;
    small.Screen(1, 1, kLut).Image({0, 0, 1, 1, false, {}, 3}, {1}).Trailer();
    Composer composer(small.bytes());
    ASSERT_FALSE(composer.Next().isNull());
    GifBuilder large;
    large.Screen(64, 64, kLut).Trailer();
    ASSERT_TRUE(composer.reader->InitFromMemory(large.bytes().data(), large.bytes().size()));
    const auto image = Image(composer.renderer);
    ASSERT_FALSE(image.Failed());
    ASSERT_EQ(image.Value().size(), QSize(64, 64));
    EXPECT_EQ(image.Value().pixel(0, 0) | 0xFF000000u, ToQRgb(kRed));
    EXPECT_EQ(image.Value().pixel(63, 63) | 0xFF000000u, qRgb(0, 0, 0));
}

TEST(BmpRenderer, RestoreToBackgroundEmptiesOnlyWhatTheFrameCoveredOnTheScreen) {
    // Screen 2 x 2, white. The second frame starts at left 1 and is 3 wide:
    // only its first pixel lands on the screen, at (1, 0). Disposal 2
    // empties that pixel and no other, so the next frame starts from a
    // white screen with (1, 0) black.
    const QRgb w = ToQRgb(kWhite), k = qRgb(0, 0, 0);
    GifBuilder gif;
    gif.Screen(2, 2, kLut)
        .Control(1, 0)
        .Image({0, 0, 2, 2, false, {}, 3}, {4, 4, 4, 4})
        .Control(2, 0)
        .Image({1, 0, 3, 1, false, {}, 3}, {1, 2, 3})
        .Control(1, 0, 0)
        .Image({0, 0, 1, 1, false, {}, 3}, {0})
        .Trailer();
    Composer composer(gif.bytes());
    const auto frames = composer.All();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(Pixels(frames[1]), (std::vector<QRgb>{w, ToQRgb(kRed), w, w}));
    EXPECT_EQ(Pixels(frames[2]), (std::vector<QRgb>{w, k, w, w}));
}

TEST(BmpRenderer, RestoreToPreviousPutsBackRowsWiderThanTheScreen) {
    // Screen 2 x 2 (rows of 8 bytes, a buffer of 17). A frame 4 pixels wide
    // covers the whole screen, clipped at its right edge; disposal 3 must
    // put every pixel back and leave the byte past the screen alone.
    const QRgb w = ToQRgb(kWhite), r = ToQRgb(kRed), g = ToQRgb(kGreen);
    GifBuilder gif;
    gif.Screen(2, 2, kLut)
        .Control(1, 0)
        .Image({0, 0, 2, 2, false, {}, 3}, {4, 4, 4, 4})
        .Control(3, 0)
        .Image({0, 0, 4, 2, false, {}, 3}, {1, 2, 3, 5, 1, 2, 3, 5})
        .Control(1, 0, 0)
        .Image({0, 0, 1, 1, false, {}, 3}, {0})
        .Trailer();
    Composer composer(gif.bytes());
    const auto frames = composer.All();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(Pixels(frames[1]), (std::vector<QRgb>{r, g, r, g}));
    EXPECT_EQ(Pixels(frames[2]), (std::vector<QRgb>{w, w, w, w}));
    const auto frame = composer.renderer.CurrentFrame();
    ASSERT_FALSE(frame.Failed());
    EXPECT_EQ(frame.Value().data[16], 0);  // the byte past the screen, as before the frame
}

TEST(BmpRenderer, PicturesDrawnIntoAStoreShareItsBlockAndOutliveIt) {
    GifBuilder gif;
    gif.Screen(3, 2, kLut);
    for (std::uint8_t c = 1; c <= 3; ++c) gif.Image({0, 0, 3, 2, false, {}, 3}, Bytes(6, c));
    Composer composer(gif.Trailer().bytes());
    auto store = GifPictureStore::Create(3, 2, 2);
    ASSERT_TRUE(store);
    auto other = GifPictureStore::Create(2, 3, 1);  // not the screen's size
    ASSERT_TRUE(other);
    std::vector<QImage> pictures;
    while (composer.renderer.MoveNext().ValueOr(false)) {
        const auto picture = Image(composer.renderer, pictures.empty() ? other.get() : store.get());
        ASSERT_FALSE(picture.Failed());
        pictures.push_back(picture.Value());
    }
    ASSERT_EQ(pictures.size(), 3u);
    EXPECT_EQ(other->Left(), 1u);
    EXPECT_EQ(store->Left(), 0u);
    // The second and third frames lie back to back in the store, 24 bytes
    // each, with nothing beside them.
    EXPECT_EQ(pictures[2].constBits(), pictures[1].constBits() + 24);
    store.reset();
    other.reset();
    const std::vector<Rgb> colours = {kRed, kGreen, kBlue};
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        EXPECT_EQ(pictures[i].sizeInBytes(), 24);
        EXPECT_EQ(pictures[i].format(), QImage::Format_RGB32);
        EXPECT_EQ(Pixels(pictures[i]), std::vector<QRgb>(6, ToQRgb(colours[i]))) << i;
    }
}

TEST(BmpRenderer, PixelsTheDataNeverReachedAreColourZero) {
    // A 4 x 3 frame whose data stop after 6 pixels (1, 2, 1, 2, 1, 2): the
    // other six are index 0, drawn as entry 0 of the frame's table, or
    // left as the screen was when 0 is transparent. The frame comes after
    // a white screen-filling frame, or first on the black screen.
    struct Case {
        Rgb zero;
        bool afterWhite;
        int transparent;
        QRgb rest;
    };
    const QRgb black = qRgb(0, 0, 0), w = ToQRgb(kWhite);
    const std::vector<Case> cases = {
        {kBlue, false, -1, ToQRgb(kBlue)},  {Rgb{}, false, -1, black}, {Rgb{}, true, -1, black},
        {kBlue, true, -1, ToQRgb(kBlue)},    {kBlue, true, 0, w},      {Rgb{}, false, 0, black},
    };
    for (const Case& c : cases) {
        std::vector<Rgb> lut = kLut;
        lut[0] = c.zero;
        GifBuilder gif;
        gif.Screen(4, 3, lut);
        if (c.afterWhite) gif.Control(1, 0).Image({0, 0, 4, 3, false, {}, 3}, Bytes(12, 4));
        gif.Control(1, 0, c.transparent).Descriptor({0, 0, 4, 3, false, {}, 3}).Byte(3);
        gif.Raw(SubBlocks(WriteCodes(3, {8, 1, 2, 10, 10, 9}))).Trailer();
        Composer composer(gif.bytes());
        QImage frame = composer.Next();
        if (c.afterWhite) frame = composer.Next();
        const QRgb r = ToQRgb(kRed), g = ToQRgb(kGreen);
        EXPECT_EQ(Pixels(frame), (std::vector<QRgb>{r, g, r, g, r, g, c.rest, c.rest, c.rest, c.rest, c.rest, c.rest}))
            << c.afterWhite << " " << c.transparent;
    }
}
