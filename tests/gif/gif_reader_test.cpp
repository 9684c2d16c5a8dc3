// cGifReader on GIF files built byte by byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "gif_buffer.h"
#include "gif_builder.h"
#include "gif_reader.h"
#include "gif_test_support.h"

using namespace marlowen;
using namespace marlowen::giftest;

namespace {

// A ready reader over bytes kept alive by the fixture.
class ReaderTest : public ::testing::Test {
protected:
    cGifReader& Open(Bytes bytes) {
        m_bytes = std::move(bytes);
        EXPECT_TRUE(m_reader.InitFromMemory(m_bytes.data(), m_bytes.size(), "test.gif"));
        return m_reader;
    }
    Bytes m_bytes;
    cGifReader m_reader;
};

Bytes Ramp(int count) {
    Bytes b;
    for (int i = 0; i < count; ++i) b.push_back(static_cast<std::uint8_t>(i % 4));
    return b;
}

// Colour indices of the frame, without the byte that lies past its end.
Bytes FramePixels(const cGifReader& reader) {
    Bytes bits = reader.ImageBits();
    if (!bits.empty()) bits.pop_back();
    return bits;
}

// The colour indices of every frame still to come.
std::vector<Bytes> RemainingFramePixels(cGifReader& reader) {
    std::vector<Bytes> frames;
    while (reader.MoveNext()) frames.push_back(FramePixels(reader));
    return frames;
}

// A 4-colour screen and one frame whose data are the given code stream.
Bytes OneFrameWithCodes(int width, int height, const Bytes& codeBytes, int minCodeSize = 2) {
    GifBuilder gif;
    gif.Screen(width, height, RampLut(4)).Descriptor({0, 0, width, height, false, {}, minCodeSize});
    gif.Byte(static_cast<std::uint8_t>(minCodeSize)).Raw(SubBlocks(codeBytes)).Trailer();
    return gif.bytes();
}

}  // namespace

TEST(GifReaderOpen, MissingFileLeavesNothingOpen) {
    cGifReader reader;
    EXPECT_EQ(reader.FrameIndex(), 0);  // a new reader
    EXPECT_FALSE(reader.Init("/nonexistent/folder/none.gif"));
    EXPECT_EQ(reader.FrameIndex(), -1);
    EXPECT_FALSE(reader.Eof());
    EXPECT_FALSE(reader.IsFileOpen());
    EXPECT_FALSE(reader.MoveNext());
    EXPECT_FALSE(reader.MoveLast());
    EXPECT_FALSE(reader.MoveFirst());
}

TEST(GifReaderOpen, SignatureMustBeExact) {
    struct Case {
        std::string signature;
        bool accepted;
    };
    for (const Case& c : {Case{"GIF89a", true}, Case{"GIF87a", true}, Case{"gif89a", false}, Case{"GIF88a", false},
                          Case{"GIF89A", false}, Case{"\x89PNG\r\n", false}}) {
        GifBuilder gif;
        gif.Screen(1, 1, {}, 0, c.signature).Trailer();
        cGifReader reader;
        EXPECT_EQ(reader.InitFromMemory(gif.bytes().data(), gif.bytes().size()), c.accepted) << c.signature;
        EXPECT_EQ(reader.SigVersion(), c.signature);
        // A rejected file stays open but has no start to rewind to.
        EXPECT_TRUE(reader.IsFileOpen());
        EXPECT_EQ(reader.MoveFirst(), c.accepted) << c.signature;
    }
}

TEST(GifReaderOpen, ShortFileReadsZerosAfterItsEnd) {
    const Bytes bytes = {'G', 'I', 'F', '8', '9', 'a', 0x10};
    cGifReader reader;
    ASSERT_TRUE(reader.InitFromMemory(bytes.data(), bytes.size()));
    EXPECT_EQ(reader.ScreenWidth(), 0x10);
    EXPECT_EQ(reader.ScreenHeight(), 0);
    EXPECT_FALSE(reader.MoveNext());
    EXPECT_TRUE(reader.Eof());
}

TEST(GifReaderOpen, FolderIsPresentButCannotBeOpened) {
    cGifReader reader;
    EXPECT_FALSE(reader.Init(std::filesystem::temp_directory_path().string()));
    EXPECT_FALSE(reader.IsFileOpen());
}

TEST(GifReaderOpen, FailedInitOnMissingFileKeepsTheEarlierFileOpen) {
    TempDir dir;
    GifBuilder gif;
    gif.Screen(2, 1, RampLut(4)).Image({0, 0, 2, 1, false, {}, 2}, {1, 2}).Trailer();
    const std::string path = dir.Write("a.gif", gif.bytes());
    cGifReader reader;
    ASSERT_TRUE(reader.Init(path));
    EXPECT_FALSE(reader.Init(dir.path() + "/missing.gif"));
    EXPECT_EQ(reader.filename(), dir.path() + "/missing.gif");
    EXPECT_TRUE(reader.IsFileOpen());
    EXPECT_TRUE(reader.MoveNext());
    EXPECT_EQ(FramePixels(reader), (Bytes{1, 2}));
}

TEST_F(ReaderTest, SizesAndPositionsAreUnsigned16Bit) {
    GifBuilder gif;
    std::vector<Rgb> lut = RampLut(4);
    lut[3] = Rgb{0x11, 0x22, 0x33};
    gif.Screen(40000, 65535, lut, 3).Image({65535, 40000, 1, 1, false, {}, 2}, {1});
    gif.Descriptor({0, 0, 40000, 1, false, {}, 2}).Byte(2).Raw(SubBlocks(WriteCodes(2, {4, 3, 5}))).Trailer();
    cGifReader& reader = Open(gif.bytes());
    EXPECT_EQ(reader.ScreenWidth(), 40000);
    EXPECT_EQ(reader.ScreenHeight(), 65535);
    EXPECT_TRUE(reader.HasGlobalLut());
    EXPECT_EQ(reader.GlobalLutSize(), 4);
    EXPECT_EQ(reader.BackgroundIndex(), 3);
    EXPECT_EQ(reader.BackgroundColor(), 0x332211);
    EXPECT_EQ(reader.SigVersion(), "GIF89a");
    ASSERT_TRUE(reader.MoveNext());
    EXPECT_EQ(reader.ImageLeft(), 65535);
    EXPECT_EQ(reader.ImageTop(), 40000);
    ASSERT_TRUE(reader.MoveNext());
    EXPECT_EQ(reader.ImageWidth(), 40000);
    EXPECT_EQ(reader.ImageBits().size(), 40001u);
    EXPECT_EQ(reader.ImageBits()[0], 3);
}

TEST_F(ReaderTest, HeaderAndTrailerWithoutImage) {
    GifBuilder gif;
    gif.Screen(4, 4, RampLut(2)).Trailer();
    cGifReader& reader = Open(gif.bytes());
    EXPECT_FALSE(reader.MoveNext());
    EXPECT_TRUE(reader.Eof());
    EXPECT_TRUE(reader.MoveFirst());
    EXPECT_FALSE(reader.Eof());
    EXPECT_TRUE(reader.MoveLast());
    EXPECT_EQ(reader.FrameIndex(), -1);
}

TEST_F(ReaderTest, DecodesFramesAndCountsThem) {
    GifBuilder gif;
    const Bytes first = Ramp(12), second = {3, 3, 3, 2, 2, 2};
    gif.Screen(4, 3, RampLut(4))
        .Comment("hello")
        .Image({0, 0, 4, 3, false, {}, 2}, first)
        .Byte(0x00)  // stray zero bytes between blocks are passed over
        .Image({1, 1, 3, 2, false, {}, 2}, second)
        .Trailer();
    cGifReader& reader = Open(gif.bytes());
    int completed = 0;
    reader.ImageComplete = [&] { ++completed; };

    ASSERT_TRUE(reader.MoveNext());
    EXPECT_EQ(reader.FrameIndex(), 0);
    EXPECT_EQ(reader.ImageBits().size(), 13u);  // one byte more than the frame
    EXPECT_EQ(FramePixels(reader), first);
    ASSERT_TRUE(reader.MoveNext());
    EXPECT_EQ(reader.FrameIndex(), 1);
    EXPECT_EQ(reader.ImageLeft(), 1);
    EXPECT_EQ(reader.ImageTop(), 1);
    EXPECT_EQ(FramePixels(reader), second);
    EXPECT_FALSE(reader.MoveNext());
    EXPECT_TRUE(reader.Eof());
    EXPECT_FALSE(reader.MoveNext());
    EXPECT_EQ(completed, 2);

    ASSERT_TRUE(reader.MoveFirst());
    EXPECT_EQ(reader.FrameIndex(), -1);
    EXPECT_TRUE(reader.MoveLast());
    EXPECT_EQ(reader.FrameIndex() + 1, 2);
    EXPECT_TRUE(reader.MoveLast());  // at the end already
    ASSERT_TRUE(reader.MoveFirst());
    ASSERT_TRUE(reader.MoveNext());
    EXPECT_EQ(FramePixels(reader), first);
}

// Zero bytes between frames are passed over, but a hole of them (a sparse
// file holding gigabytes of nothing) ends the file: walking it costs a
// bounded read, not the hole's length.
TEST(GifReaderOpen, AHoleOfZerosBetweenFramesEndsTheFile) {
    struct Case {
        const char* what;
        std::uint64_t hole;
        int frames;
    };
    for (const Case& c : {Case{"a few zeros", 3, 2}, Case{"a megabyte", std::uint64_t{1} << 20, 2},
                          Case{"a hole past 4 MiB", (std::uint64_t{4} << 20) + 1, 1},
                          Case{"a 16 GiB hole", std::uint64_t{16} << 30, 1}}) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        GifBuilder first, second;
        first.Screen(2, 1, RampLut(4)).Image({0, 0, 2, 1, false, {}, 2}, {1, 2});
        second.Image({0, 0, 2, 1, false, {}, 2}, {3, 3}).Trailer();
        const std::string path = dir.Write("hole.gif", first.bytes());
        {
            // The hole is made by writing past the end: it takes no disk.
            std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
            out.seekp(static_cast<std::streamoff>(first.bytes().size() + c.hole));
            out.write(reinterpret_cast<const char*>(second.bytes().data()),
                      static_cast<std::streamsize>(second.bytes().size()));
        }
        cGifReader reader;
        ASSERT_TRUE(reader.Init(path));
        ASSERT_TRUE(reader.MoveLast());
        EXPECT_EQ(reader.FrameIndex() + 1, c.frames);
        ASSERT_TRUE(reader.MoveFirst());
        int frames = 0;
        while (reader.MoveNext()) ++frames;
        EXPECT_EQ(frames, c.frames);
    }
}

TEST_F(ReaderTest, ColoursPastAFramesOwnTableAreBlack) {
    // A 256-entry global table, then frames with a local table of 4
    // entries, without one, and with one of 8 entries. Entries past a
    // frame's own table are black, however the file was walked before:
    // counting the frames first (reading every local table) changes nothing.
    std::vector<Rgb> global = RampLut(256);
    global[2] = Rgb{0x40, 0x50, 0x60};
    const std::vector<Rgb> local = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
    const std::vector<Rgb> local8(8, Rgb{200, 201, 202});
    GifBuilder gif;
    gif.Screen(2, 1, global, 2)
        .Image({0, 0, 2, 1, false, local, 2}, {0, 1})
        .Image({0, 0, 2, 1, false, {}, 2}, {0, 1})
        .Image({0, 0, 2, 1, false, local8, 3}, {0, 1})
        .Trailer();
    cGifReader& reader = Open(gif.bytes());

    std::vector<std::uint8_t> globalBytes;
    for (const Rgb& c : global) globalBytes.insert(globalBytes.end(), {c.r, c.g, c.b});
    std::vector<std::uint8_t> firstLut(768, 0);
    for (int i = 0; i < 12; ++i) firstLut[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i + 1);
    std::vector<std::uint8_t> thirdLut(768, 0);
    for (int i = 0; i < 24; ++i) thirdLut[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(200 + i % 3);

    for (const bool countedFirst : {false, true}) {
        SCOPED_TRACE(countedFirst ? "frames counted first" : "fresh reader");
        if (countedFirst) {
            ASSERT_TRUE(reader.MoveLast());
            EXPECT_EQ(reader.FrameIndex(), 2);
        }
        ASSERT_TRUE(reader.MoveFirst());
        ASSERT_TRUE(reader.MoveNext());
        EXPECT_TRUE(reader.HasLocalLut());
        EXPECT_EQ(reader.LocalLutSize(), 4);
        EXPECT_EQ(reader.ImageLut(), firstLut);
        // The background colour comes from the global table whatever the frame.
        EXPECT_EQ(reader.BackgroundColor(), 0x605040);
        ASSERT_TRUE(reader.MoveNext());
        EXPECT_FALSE(reader.HasLocalLut());
        EXPECT_EQ(reader.ImageLut(), globalBytes);
        ASSERT_TRUE(reader.MoveNext());
        EXPECT_EQ(reader.LocalLutSize(), 8);
        EXPECT_EQ(reader.ImageLut(), thirdLut);
    }

    // A global table of 4 entries leaves the other 252 black, also in a
    // reader that read a larger table from another file before.
    GifBuilder small;
    small.Screen(2, 1, {Rgb{9, 9, 9}, Rgb{8, 8, 8}, Rgb{7, 7, 7}, Rgb{6, 6, 6}}, 200).Image({0, 0, 2, 1, false, {}, 2}, {0, 1});
    const Bytes smallBytes = small.Trailer().bytes();
    ASSERT_TRUE(reader.InitFromMemory(smallBytes.data(), smallBytes.size()));
    EXPECT_EQ(reader.BackgroundColor(), 0);
    ASSERT_TRUE(reader.MoveNext());
    std::vector<std::uint8_t> smallLut(768, 0);
    for (int i = 0; i < 12; ++i) smallLut[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(9 - i / 3);
    EXPECT_EQ(reader.ImageLut(), smallLut);
}

TEST_F(ReaderTest, GraphicControlStaysInForceUntilReplaced) {
    GifBuilder gif;
    std::vector<Rgb> lut = RampLut(4);
    lut[2] = Rgb{0xAA, 0xBB, 0xCC};
    gif.Screen(1, 1, lut)
        .Control(3, 25, 2, true)
        .Image({0, 0, 1, 1, false, {}, 2}, {1})
        .Image({0, 0, 1, 1, false, {}, 2}, {1})
        .Control(7, 65535)
        .Image({0, 0, 1, 1, false, {}, 2}, {1})
        .Trailer();
    cGifReader& reader = Open(gif.bytes());
    for (int frame = 0; frame < 2; ++frame) {
        ASSERT_TRUE(reader.MoveNext());
        EXPECT_EQ(reader.DisposalMethod(), 3);
        EXPECT_EQ(reader.DelayTime(), 25);
        EXPECT_TRUE(reader.IsTransparent());
        EXPECT_TRUE(reader.UserInput());
        EXPECT_EQ(reader.TransparentIndex(), 2);
        EXPECT_EQ(reader.TransparentColor(), 0xCCBBAA);
    }
    ASSERT_TRUE(reader.MoveNext());
    EXPECT_EQ(reader.DisposalMethod(), 7);
    EXPECT_EQ(reader.DelayTime(), -1);
    EXPECT_FALSE(reader.IsTransparent());
    EXPECT_FALSE(reader.UserInput());

    // Counting frames does not take graphic control values.
    ASSERT_TRUE(reader.MoveFirst());
    ASSERT_TRUE(reader.MoveNext());
    EXPECT_EQ(reader.DisposalMethod(), 3);
    EXPECT_TRUE(reader.MoveLast());
    EXPECT_EQ(reader.DisposalMethod(), 3);
}

TEST_F(ReaderTest, UnexpectedBlockEndsTheWalk) {
    GifBuilder gif;
    gif.Screen(1, 1, RampLut(2)).Image({0, 0, 1, 1, false, {}, 2}, {1}).Byte(0x99).Trailer();
    cGifReader& reader = Open(gif.bytes());
    ASSERT_TRUE(reader.MoveNext());
    EXPECT_FALSE(reader.MoveNext());
    EXPECT_TRUE(reader.Eof());

    ASSERT_TRUE(reader.MoveFirst());
    EXPECT_FALSE(reader.MoveLast());
    EXPECT_FALSE(reader.Eof());
    EXPECT_EQ(reader.FrameIndex(), 0);
}

TEST_F(ReaderTest, MissingTrailerCountsAsOne) {
    GifBuilder gif;
    gif.Screen(2, 2, RampLut(4)).Image({0, 0, 2, 2, false, {}, 2}, {1, 2, 3, 0});
    cGifReader& reader = Open(gif.bytes());
    ASSERT_TRUE(reader.MoveNext());
    EXPECT_EQ(FramePixels(reader), (Bytes{1, 2, 3, 0}));
    EXPECT_FALSE(reader.MoveNext());
    EXPECT_TRUE(reader.Eof());
    ASSERT_TRUE(reader.MoveFirst());
    EXPECT_TRUE(reader.MoveLast());
    EXPECT_EQ(reader.FrameIndex(), 0);
}

TEST_F(ReaderTest, FrameCutShortDecodesToItsEndWithZeros) {
    GifBuilder gif;
    gif.Screen(4, 4, RampLut(4)).Image({0, 0, 4, 4, false, {}, 2}, Bytes(16, 3));
    Bytes bytes = gif.bytes();
    bytes.resize(bytes.size() - 4);  // part of the last codes and the block end
    cGifReader& reader = Open(bytes);
    ASSERT_TRUE(reader.MoveNext());
    EXPECT_EQ(reader.ImageBits().size(), 17u);
    EXPECT_EQ(reader.ImageBits()[0], 3);
    EXPECT_FALSE(reader.MoveNext());
    EXPECT_TRUE(reader.Eof());
}

TEST_F(ReaderTest, FirstCodeIsDroppedWhateverItIs) {
    // No clear code at the start: the first code (a 2) is lost.
    const Bytes codes = WriteCodes(2, {2, 1, 3, 5});
    cGifReader& reader = Open(OneFrameWithCodes(3, 1, codes));
    ASSERT_TRUE(reader.MoveNext());
    EXPECT_EQ(FramePixels(reader), (Bytes{1, 3, 0}));
}

TEST_F(ReaderTest, CodeSizeOneReadsTwoBitCodesUntilTheFirstEntry) {
    // Two colours at a minimum code size of 1: clear code 2, end code 3,
    // codes 2 bits wide. The first code after a clear code makes no table
    // entry, so the second code is read at 2 bits as well; entry 4 is made
    // with it and widens the codes to 3 bits. The bytes are written out by
    // hand, codes lowest bit first.
    struct Case {
        const char* name;
        int width, height;
        Bytes data;
        Bytes pixels;
    };
    const std::vector<Case> cases = {
        // 2 1 0 (2 bits) | 4 6 4 (3 bits) | 5 1 8 0 3 (4 bits): 6 = 4 then its own
        // first byte, and the next entry widens the codes again.
        {"second code at two bits", 8, 2, {0x06, 0xCD, 0x0A, 0x84, 0x01},
         {1, 0, 1, 0, 1, 0, 1, 1, 0, 0, 1, 1, 1, 0, 0, 0}},
        // 2 0 1 (2 bits) | 5 4 (3 bits): code 5 names the entry that 1 then 1 makes.
        {"entry named as it is made", 3, 2, {0x52, 0x09}, {0, 1, 1, 1, 0, 1}},
        // 2 1 0 (2 bits) | 4 2 (3 bits) | 0 1 (2 bits) | 4 (3 bits): after the clear code the
        // codes are 2 bits wide for two codes again, and 4 is 0 then 1.
        {"clear code mid-stream", 4, 2, {0x06, 0x45, 0x04}, {1, 0, 1, 0, 0, 1, 0, 1}},
        // Written by a writer that widens right after the first code (2 1 at
        // 2 bits, then 4 0 4 3 at 3 bits, meaning 1 1 1 0 1 1): read here
        // as 2 1 0 at 2 bits, then 1 0 7.
        {"second code written at three bits", 6, 1, {0x46, 0x70}, {1, 0, 1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cGifReader& reader = Open(OneFrameWithCodes(c.width, c.height, c.data, 1));
        EXPECT_EQ(RemainingFramePixels(reader), std::vector<Bytes>{c.pixels});
        EXPECT_TRUE(reader.Eof());
    }
}

TEST_F(ReaderTest, ClearRightAfterClearIsAPixelOrEndsTheFrame) {
    // Clear code 4 fits in a byte: it becomes a pixel.
    cGifReader& small = Open(OneFrameWithCodes(3, 1, WriteCodes(2, {4, 4, 4, 1, 5})));
    ASSERT_TRUE(small.MoveNext());
    EXPECT_EQ(FramePixels(small), (Bytes{4, 1, 0}));

    // Clear code 256 does not: decoding of the frame ends, the frame stays 0.
    cGifReader big;
    const Bytes bytes = OneFrameWithCodes(3, 1, WriteCodes(8, {256, 7, 256, 256, 9, 257}), 8);
    ASSERT_TRUE(big.InitFromMemory(bytes.data(), bytes.size()));
    ASSERT_TRUE(big.MoveNext());
    EXPECT_EQ(FramePixels(big), (Bytes{7, 0, 0}));
    EXPECT_FALSE(big.MoveNext());  // the rest of the data was skipped properly
    EXPECT_TRUE(big.Eof());
}

TEST_F(ReaderTest, CodeThatIsNoByteRepeatsTheLastByteOnTheStack) {
    // Clear code 512: codes 256 to 511 are below it but are no colour index.
    // Such a code comes out as whatever the decode stack holds at position
    // 0: the last byte of the string decoded before it.
    cGifReader& reader = Open(OneFrameWithCodes(6, 1, WriteCodes(9, {512, 1, 514, 300, 2, 300, 513}), 9));
    ASSERT_TRUE(reader.MoveNext());
    EXPECT_EQ(FramePixels(reader), (Bytes{1, 1, 1, 1, 2, 2}));
}

TEST_F(ReaderTest, InvalidCodeEndsTheFrameButNotTheFile) {
    // After the first code the next free code is 6; a 7 is invalid.
    GifBuilder gif;
    gif.Screen(4, 1, RampLut(4)).Descriptor({0, 0, 4, 1, false, {}, 2});
    gif.Byte(2).Raw(SubBlocks(WriteCodes(2, {4, 1, 7, 1, 5})));
    gif.Image({0, 0, 1, 1, false, {}, 2}, {3}).Trailer();
    cGifReader& reader = Open(gif.bytes());
    ASSERT_TRUE(reader.MoveNext());
    EXPECT_EQ(FramePixels(reader), (Bytes{1, 0, 0, 0}));
    ASSERT_TRUE(reader.MoveNext());
    EXPECT_EQ(FramePixels(reader), (Bytes{3}));
}

TEST_F(ReaderTest, FullTableWithoutClearDecodesTwoMoreCodes) {
    // Literal codes fill the table up to code 4095 (next free code 4096).
    std::vector<int> codes = {4, 1};
    Bytes expected = {1};
    for (int i = 0; i < 4090; ++i) {
        codes.push_back(2 + i % 2);
        expected.push_back(static_cast<std::uint8_t>(2 + i % 2));
    }
    codes.insert(codes.end(), {2, 3, 1, 1, 5});
    expected.insert(expected.end(), {2, 3});
    const int width = static_cast<int>(expected.size()) + 3;
    cGifReader& reader = Open(OneFrameWithCodes(width, 1, WriteCodes(2, codes)));
    ASSERT_TRUE(reader.MoveNext());
    expected.resize(static_cast<std::size_t>(width), 0);
    EXPECT_EQ(FramePixels(reader), expected);
}

TEST_F(ReaderTest, TheLongestStringsAFullTableMakesComeOutWhole) {
    // Codes 6, 7, 8, ..., 4095 each repeat the last string plus one byte,
    // giving strings of 2, 3, ..., 4091 bytes, the longest a table of 4096
    // codes makes from a minimum code size of 2. Code 4095 once more (the
    // table is full, so two more codes are decoded) puts out its 4091 bytes
    // again, then code 2 a single 2.
    std::vector<int> codes = {4, 1};
    for (int code = 6; code <= 4095; ++code) codes.push_back(code);
    codes.insert(codes.end(), {4095, 2, 5});
    const std::size_t run = 4091 * 4092 / 2 + 4091;
    const int width = 4096, height = 2046;
    ASSERT_GE(static_cast<std::size_t>(width) * height, run + 2);
    cGifReader& reader = Open(OneFrameWithCodes(width, height, WriteCodes(2, codes)));
    ASSERT_TRUE(reader.MoveNext());
    const Bytes bits = reader.ImageBits();
    const auto ones = std::find_if(bits.begin(), bits.end(), [](std::uint8_t b) { return b != 1; }) - bits.begin();
    EXPECT_EQ(static_cast<std::size_t>(ones), run);
    EXPECT_EQ(bits[run], 2);
    EXPECT_EQ(std::count(bits.begin() + static_cast<std::ptrdiff_t>(run) + 1, bits.end(), 0),
              static_cast<std::ptrdiff_t>(bits.size() - run - 1));
}

TEST_F(ReaderTest, ZeroSizeSubBlockCountsAs256Bytes) {
    // The frame wants more pixels than its data give: the zero size after
    // the data is read as a block of 256 bytes, and decoding reads on into
    // the bytes that follow, here a comment extension 0x21 0xFE ...
    GifBuilder gif;
    gif.Screen(10, 1, RampLut(4)).Descriptor({0, 0, 10, 1, false, {}, 2});
    gif.Byte(2).Raw(SubBlocks(WriteCodes(2, {4, 1, 2})));  // 9 bits, padded with zeros
    gif.Comment("x").Trailer();
    cGifReader& reader = Open(gif.bytes());
    ASSERT_TRUE(reader.MoveNext());
    // 1, 2 from the codes; 0, 0 from the padding bits; 1, 2 from the 4-bit
    // halves of 0x21; then 0xFE gives code 14, beyond the table, which ends
    // the frame.
    EXPECT_EQ(FramePixels(reader), (Bytes{1, 2, 0, 0, 1, 2, 0, 0, 0, 0}));
    EXPECT_FALSE(reader.MoveNext());
    EXPECT_TRUE(reader.Eof());
}

TEST_F(ReaderTest, ProgressReportsCompleteRowsInStepsOfTen) {
    // One pixel per row; strings of 1, 2, 3, ... bytes complete rows 1, 3,
    // 6, 10, 15, 21, 28, 36, 45, 55; the string that would pass row 60 ends
    // the frame without a report.
    std::vector<int> codes = {4, 1};
    for (int code = 6; code <= 20; ++code) codes.push_back(code);
    cGifReader& reader = Open(OneFrameWithCodes(1, 60, WriteCodes(2, codes)));
    std::vector<std::int32_t> reports;
    reader.Progress = [&](std::int32_t rows) { reports.push_back(rows); };
    ASSERT_TRUE(reader.MoveNext());
    EXPECT_EQ(reports, (std::vector<std::int32_t>{10, 21, 36, 55}));

    // Rows of several pixels: a report at every tenth complete row.
    GifBuilder gif;
    gif.Screen(3, 35, RampLut(4)).Image({0, 0, 3, 35, false, {}, 2}, Ramp(105)).Trailer();
    cGifReader wide;
    ASSERT_TRUE(wide.InitFromMemory(gif.bytes().data(), gif.bytes().size()));
    std::vector<std::int32_t> wideReports;
    wide.Progress = [&](std::int32_t rows) { wideReports.push_back(rows); };
    ASSERT_TRUE(wide.MoveNext());
    ASSERT_EQ(wideReports.size(), 3u);
    EXPECT_GE(wideReports[0], 10);
    EXPECT_GE(wideReports[1], wideReports[0] + 10);
    EXPECT_GE(wideReports[2], wideReports[1] + 10);
}

TEST_F(ReaderTest, FrameSizesNeverDecideAnAllocationUnchecked) {
    struct Case {
        int width, height;
        bool decodes;
    };
    // 16384 x 16384 + 1 bytes is past the 256 MiB limit, and so are the
    // 4 gigapixels of the largest frame; a long thin frame is no problem.
    for (const Case& c : {Case{16384, 16384, false}, Case{32767, 32767, false}, Case{65535, 65535, false},
                          Case{65535, 5, true}}) {
        GifBuilder gif;
        gif.Screen(4, 4, RampLut(4)).Descriptor({0, 0, c.width, c.height, false, {}, 2});
        gif.Byte(2).Raw(SubBlocks(WriteCodes(2, {4, 1, 2, 3, 1, 2, 3, 5}))).Trailer();
        cGifReader reader;
        ASSERT_TRUE(reader.InitFromMemory(gif.bytes().data(), gif.bytes().size()));
        EXPECT_EQ(reader.MoveNext(), c.decodes) << c.width << " x " << c.height;
        EXPECT_EQ(reader.Eof(), !c.decodes);
        if (c.decodes) {
            Bytes expected(static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height), 0);
            std::copy_n(Bytes{1, 2, 3, 1, 2, 3}.begin(), 6, expected.begin());
            EXPECT_EQ(FramePixels(reader), expected);
        }
    }
}

TEST_F(ReaderTest, MinimumCodeSizeAbove29FailsTheFrame) {
    for (int size : {30, 31, 200}) {
        GifBuilder gif;
        gif.Screen(2, 1, RampLut(4)).Descriptor({0, 0, 2, 1, false, {}, 2});
        gif.Byte(static_cast<std::uint8_t>(size)).Raw(SubBlocks({0, 0, 0, 0, 0})).Trailer();
        cGifReader reader;
        ASSERT_TRUE(reader.InitFromMemory(gif.bytes().data(), gif.bytes().size()));
        EXPECT_FALSE(reader.MoveNext()) << size;
        EXPECT_TRUE(reader.Eof());
        EXPECT_EQ(reader.FrameIndex(), 0);
    }
    // 29 is allowed: 30-bit codes, of which no clear, end or colour index
    // fits in a byte, so the frame stays 0 and the walk goes on.
    GifBuilder gif;
    gif.Screen(2, 1, RampLut(4)).Descriptor({0, 0, 2, 1, false, {}, 2});
    gif.Byte(29).Raw(SubBlocks({1, 2, 3, 4, 5, 6, 7, 8})).Image({0, 0, 1, 1, false, {}, 2}, {2}).Trailer();
    cGifReader reader;
    ASSERT_TRUE(reader.InitFromMemory(gif.bytes().data(), gif.bytes().size()));
    ASSERT_TRUE(reader.MoveNext());
    EXPECT_EQ(FramePixels(reader), (Bytes{0, 0}));
    ASSERT_TRUE(reader.MoveNext());
    EXPECT_EQ(FramePixels(reader), (Bytes{2}));
}

TEST_F(ReaderTest, HandlersCannotReenterTheReader) {
    GifBuilder gif;
    gif.Screen(1, 1, RampLut(2)).Image({0, 0, 1, 1, false, {}, 2}, {1}).Image({0, 0, 1, 1, false, {}, 2}, {0});
    gif.Trailer();
    cGifReader& reader = Open(gif.bytes());
    bool nested = true;
    reader.ImageComplete = [&] { nested = reader.MoveNext() || reader.MoveFirst() || reader.MoveLast(); };
    ASSERT_TRUE(reader.MoveNext());
    EXPECT_FALSE(nested);
    EXPECT_EQ(reader.FrameIndex(), 0);

    // A handler that throws fails the MoveNext it was raised from.
    reader.ImageComplete = [] { throw 1; };
    EXPECT_FALSE(reader.MoveNext());
    EXPECT_TRUE(reader.Eof());
}

TEST(GifReaderFile, FileAndMemoryGiveTheSameFrames) {
    // A file larger than one read block, with frames spanning block edges.
    GifBuilder gif;
    gif.Screen(300, 300, RampLut(256));
    for (int frame = 0; frame < 3; ++frame) {
        Bytes noise;
        std::uint32_t state = 77u + static_cast<std::uint32_t>(frame);
        for (int i = 0; i < 300 * 300; ++i) {
            state = state * 1664525u + 1013904223u;
            noise.push_back(static_cast<std::uint8_t>(state >> 24));
        }
        gif.Control(1, 4).Image({0, 0, 300, 300, frame == 1, {}, 8}, noise);
    }
    gif.Trailer();
    ASSERT_GT(gif.bytes().size(), 200000u);
    TempDir dir;
    const std::string path = dir.Write("big.gif", gif.bytes());

    cGifReader fromFile, fromMemory;
    ASSERT_TRUE(fromFile.Init(path));
    ASSERT_TRUE(fromMemory.InitFromMemory(gif.bytes().data(), gif.bytes().size(), path));
    EXPECT_EQ(fromFile.filename(), path);
    int frames = 0;
    while (fromMemory.MoveNext()) {
        ASSERT_TRUE(fromFile.MoveNext());
        EXPECT_EQ(fromFile.ImageBits(), fromMemory.ImageBits());
        ++frames;
    }
    EXPECT_EQ(frames, 3);
    EXPECT_FALSE(fromFile.MoveNext());
    ASSERT_TRUE(fromFile.MoveFirst());
    ASSERT_TRUE(fromFile.MoveLast());
    EXPECT_EQ(fromFile.FrameIndex(), 2);
}

TEST_F(ReaderTest, DecodesWhatTheEncoderWroteWhateverTheStringLengths) {
    // Pictures whose strings run from one byte to thousands: single bytes,
    // strings copied from earlier in the frame at lengths around the copy
    // width, codes that name the entry being made, full tables and clear
    // codes. All are frames of one file, of different sizes, so that every
    // frame decodes where an earlier one was.
    struct Case {
        const char* name;
        int width, height, minCodeSize;
        std::uint8_t (*pixel)(int x, int y, std::uint32_t noise);
    };
    const std::vector<Case> cases = {
        {"noise", 300, 200, 8, [](int, int, std::uint32_t n) { return static_cast<std::uint8_t>(n >> 24); }},
        {"flat", 1000, 60, 2, [](int, int, std::uint32_t) { return std::uint8_t{3}; }},
        {"runs of 1 to 70", 701, 90, 2,
         [](int x, int y, std::uint32_t) { return static_cast<std::uint8_t>((x / (1 + (y % 70))) % 4); }},
        {"stripes 15 to 17 wide", 512, 64, 3,
         [](int x, int y, std::uint32_t) { return static_cast<std::uint8_t>((x / (15 + y % 3)) % 8); }},
        {"dithered bands", 400, 300, 7,
         [](int x, int y, std::uint32_t n) {
             return static_cast<std::uint8_t>((((x + y) >> 3) & 63) << 1 | ((n >> 31) & ((x ^ y) & 1)));
         }},
        {"one row", 5000, 1, 2, [](int x, int, std::uint32_t) { return static_cast<std::uint8_t>((x / 40) % 2); }},
        {"two colours at code size 1", 640, 200, 1,
         [](int x, int y, std::uint32_t n) {
             return static_cast<std::uint8_t>(y < 100 ? n >> 31 : (x / (1 + y % 9)) % 2);
         }},
    };
    GifBuilder gif;
    gif.Screen(1000, 300, RampLut(256));
    std::vector<Bytes> pictures;
    std::uint32_t noise = 1;
    for (const Case& c : cases) {
        Bytes indices;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                noise = noise * 1664525u + 1013904223u;
                indices.push_back(c.pixel(x, y, noise));
            }
        gif.Image({0, 0, c.width, c.height, false, {}, c.minCodeSize}, indices);
        pictures.push_back(std::move(indices));
    }
    cGifReader& reader = Open(gif.Trailer().bytes());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        ASSERT_TRUE(reader.MoveNext());
        const Bytes bits = reader.ImageBits();
        ASSERT_EQ(bits.size(), pictures[i].size() + 1);
        EXPECT_TRUE(std::equal(pictures[i].begin(), pictures[i].end(), bits.begin()));
        EXPECT_EQ(bits.back(), 0);
    }
    EXPECT_FALSE(reader.MoveNext());
}

TEST_F(ReaderTest, EncodedFramesComeBackAsWrittenAndTheNextFrameToo) {
    // Short frames from the tests' own encoder, each followed by a frame of
    // 3 1. At a minimum code size of 1 the second code is still 2 bits wide
    // and cannot be entry 4; a frame with fewer indices than pixels has its
    // end code read, at the width the last code's entry gave it.
    struct Case {
        const char* name;
        int width, height, minCodeSize;
        Bytes indices;
    };
    const std::vector<Case> cases = {
        {"0 0 0 1 at code size 1", 4, 1, 1, {0, 0, 0, 1}},
        {"1 1 1 0 1 1 at code size 1", 6, 1, 1, {1, 1, 1, 0, 1, 1}},
        {"two rows at code size 1", 8, 2, 1, {1, 0, 1, 0, 1, 0, 1, 1, 0, 0, 1, 1, 1, 0, 0, 0}},
        {"end code after the codes widen, code size 1", 4, 1, 1, {0, 1}},
        {"end code after the codes widen, code size 2", 64, 2, 2, {3, 2, 1, 1, 3, 0, 0, 1, 0, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GifBuilder gif;
        gif.Screen(64, 2, RampLut(4)).Image({0, 0, c.width, c.height, false, {}, c.minCodeSize}, c.indices);
        cGifReader& reader = Open(gif.Image({0, 0, 2, 1, false, {}, 2}, {3, 1}).Trailer().bytes());
        Bytes expected = c.indices;
        expected.resize(static_cast<std::size_t>(c.width * c.height), 0);
        EXPECT_EQ(RemainingFramePixels(reader), (std::vector<Bytes>{expected, {3, 1}}));
    }
}

TEST_F(ReaderTest, FrameEndingEarlyIsZeroAfterWhatALargerFrameLeft) {
    // A full frame of 3s, then a smaller one whose data end after two
    // pixels, then one cut off by a code no table has: the pixels not
    // decoded are 0, not what the frame before left in memory.
    GifBuilder gif;
    gif.Screen(8, 8, RampLut(4)).Image({0, 0, 8, 8, false, {}, 2}, Bytes(64, 3));
    gif.Descriptor({0, 0, 4, 4, false, {}, 2}).Byte(2).Raw(SubBlocks(WriteCodes(2, {4, 1, 2, 5})));
    gif.Descriptor({0, 0, 8, 2, false, {}, 2}).Byte(2).Raw(SubBlocks(WriteCodes(2, {4, 2, 6, 7, 1, 10})));
    cGifReader& reader = Open(gif.Trailer().bytes());
    ASSERT_TRUE(reader.MoveNext());
    ASSERT_TRUE(reader.MoveNext());
    Bytes expected(17, 0);
    expected[0] = 1;
    expected[1] = 2;
    EXPECT_EQ(reader.ImageBits(), expected);
    ASSERT_TRUE(reader.MoveNext());
    // 2, then code 6 (= 2 2), then 7 (= 2 2 2), then 1; 10 is no code yet.
    expected.assign(17, 0);
    std::fill(expected.begin(), expected.begin() + 6, 2);
    expected[6] = 1;
    EXPECT_EQ(reader.ImageBits(), expected);
}

TEST_F(ReaderTest, IndicesHandedOutStayAsTheyWere) {
    // A holder of a frame's indices keeps them while later frames decode.
    GifBuilder gif;
    gif.Screen(4, 1, RampLut(4));
    for (std::uint8_t v = 0; v < 4; ++v) gif.Image({0, 0, 4, 1, false, {}, 2}, Bytes(4, v));
    cGifReader& reader = Open(gif.Trailer().bytes());
    ASSERT_TRUE(reader.MoveNext());
    const auto first = reader.ImageBitsShared();
    ASSERT_TRUE(reader.MoveNext());
    const auto second = reader.ImageBitsShared();
    ASSERT_TRUE(reader.MoveNext());
    ASSERT_TRUE(reader.MoveNext());
    EXPECT_EQ(Bytes(first->begin(), first->end()), (Bytes{0, 0, 0, 0, 0}));
    EXPECT_EQ(Bytes(second->begin(), second->end()), (Bytes{1, 1, 1, 1, 0}));
    EXPECT_EQ(FramePixels(reader), (Bytes{3, 3, 3, 3}));
}

namespace {

// The codes of a run of colour 1 that grows by one pixel a code: the first
// string is one pixel, every later code is the entry just made (the string
// before and its first pixel again), so n codes give n (n + 1) / 2 pixels
// from a few bytes a code. Ends with the end code when `ended`.
std::vector<int> GrowingRunCodes(int minCodeSize, int codes, bool ended) {
    const int clear = 1 << minCodeSize;
    std::vector<int> out = {clear, 1};
    for (int c = 0; c + 1 < codes; ++c) out.push_back(clear + 2 + c);
    if (ended) out.push_back(clear + 1);
    return out;
}

}  // namespace

TEST_F(ReaderTest, AFrameLargerThanItsDataCostsThePixelsItHolds) {
    // A file of a few hundred bytes, or a few kilobytes, claiming a frame as
    // large as the screen: the indices held follow what the data produce,
    // however large the frame says it is.
    struct Case {
        int width, height, minCodeSize, codes;
        bool ended;
        std::size_t pixels;  // what the data produce
        std::size_t most;    // the most the decoder may hold at once
    };
    const std::vector<Case> cases = {
        // 301 codes: 45,451 pixels of 128,000,000.
        {16000, 8000, 2, 301, true, 45451, std::size_t{1} << 20},
        // The same cut off before its end code: it reads on into zeros.
        {16000, 8000, 2, 301, false, 45451 + 3792, std::size_t{1} << 20},
        // A full table of 4,090 codes: 8,366,095 pixels of 32,000,000.
        {8000, 4000, 2, 4090, true, 8366095, std::size_t{14} << 20},
        // Wide codes decode the same way.
        {16000, 8000, 9, 301, true, 45451, std::size_t{1} << 20},
    };
    for (const Case& c : cases) {
        GifBuilder gif;
        gif.Screen(c.width, c.height, RampLut(4)).Descriptor({0, 0, c.width, c.height, false, {}, c.minCodeSize});
        gif.Byte(static_cast<std::uint8_t>(c.minCodeSize));
        gif.Raw(SubBlocks(WriteCodes(c.minCodeSize, GrowingRunCodes(c.minCodeSize, c.codes, c.ended))));
        if (c.ended) gif.Trailer();
        cGifReader& reader = Open(gif.bytes());
        const std::size_t before = ZeroedBlockBytesHeld();
        ResetZeroedBlockPeak();
        ASSERT_TRUE(reader.MoveNext()) << c.width;
        EXPECT_LT(ZeroedBlockPeakBytes() - before, c.most) << c.width << " " << c.codes;
        const auto bits = reader.ImageBitsShared();
        ASSERT_EQ(bits->size(), c.pixels) << c.width << " " << c.codes;
        const std::size_t ones = std::min<std::size_t>(c.pixels, c.codes * (c.codes + 1) / 2);
        EXPECT_EQ(std::count(bits->begin(), bits->begin() + static_cast<std::ptrdiff_t>(ones), 1),
                  static_cast<std::ptrdiff_t>(ones));
        EXPECT_EQ(std::count(bits->begin() + static_cast<std::ptrdiff_t>(ones), bits->end(), 0),
                  static_cast<std::ptrdiff_t>(c.pixels - ones));
    }
}

TEST_F(ReaderTest, IndicesPastTheDataAreZeroInTheCopy) {
    // A 5 x 3 frame whose data stop after 7 pixels; its buffer was used
    // before by a frame that filled it with 3s.
    GifBuilder gif;
    gif.Screen(5, 3, RampLut(4)).Image({0, 0, 5, 3, false, {}, 2}, Bytes(15, 3));
    gif.Descriptor({0, 0, 5, 3, false, {}, 2}).Byte(2).Raw(SubBlocks(WriteCodes(2, {4, 1, 2, 6, 8, 5})));
    gif.Image({0, 0, 5, 3, false, {}, 2}, Bytes(15, 3));
    gif.Descriptor({0, 0, 5, 3, false, {}, 2}).Byte(2).Raw(SubBlocks(WriteCodes(2, {4, 1, 2, 6, 8, 5})));
    cGifReader& reader = Open(gif.Trailer().bytes());
    for (int frame = 0; frame < 2; ++frame) {
        ASSERT_TRUE(reader.MoveNext());
        ASSERT_TRUE(reader.MoveNext());
        EXPECT_EQ(reader.ImageBits(), (Bytes{1, 2, 1, 2, 1, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0})) << frame;
        EXPECT_EQ(reader.ImageBitsShared()->size(), 7u) << frame;
    }
}
