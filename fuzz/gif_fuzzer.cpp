// Drives the GIF reader and the frame renderer, with the picture hand-off,
// on arbitrary bytes. Nothing here may crash, hang, leak or touch memory
// outside a buffer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "bmp_renderer.h"
#include "gif_image.h"
#include "gif_reader.h"
#include "plain_gif_walker.h"

namespace {

// Smaller than the program's limit so that one run stays short; the limit
// itself is checked by the unit tests.
constexpr std::size_t kFuzzBufferLimit = std::size_t{1} << 20;

// Keeps the values read from being optimised away.
volatile std::int64_t g_sink = 0;

void TouchProperties(const marlowen::cGifReader& reader) {
    std::int64_t sink = 0;
    sink += reader.ScreenWidth() + reader.ScreenHeight() + reader.BackgroundColor() + reader.GlobalLutSize();
    sink += reader.ImageLeft() + reader.ImageTop() + reader.ImageWidth() + reader.ImageHeight();
    sink += reader.LocalLutSize() + reader.TransparentColor() + reader.DisposalMethod() + reader.DelayTime();
    sink += reader.IsInterlaced() + reader.HasLocalLut() + reader.IsTransparent() + reader.UserInput();
    sink += static_cast<std::int64_t>(reader.ImageBits().size() + reader.ImageLut().size());
    sink += static_cast<std::int64_t>(reader.SigVersion().size());
    g_sink = sink;
}

[[noreturn]] void Mismatch(const char* what, std::int32_t frame) {
    std::fprintf(stderr, "the reader and the plain walk differ: %s at frame %d\n", what, frame);
    std::abort();
}

// The reader's colour indices, frame by frame, against the plain walk.
void CompareWithPlainWalk(const std::uint8_t* data, std::size_t size) {
    marlowen::fuzzcheck::PlainGifWalker plain(data, size, kFuzzBufferLimit);
    marlowen::cGifReader reader;
    reader.SetAllocationLimit(kFuzzBufferLimit);
    const bool opened = plain.Init();
    if (reader.InitFromMemory(data, size) != opened) Mismatch("Init", -1);
    if (!opened) return;
    for (;;) {
        const bool moved = reader.MoveNext();
        if (moved != plain.MoveNext()) Mismatch("MoveNext", reader.FrameIndex());
        if (reader.FrameIndex() != plain.FrameIndex()) Mismatch("FrameIndex", reader.FrameIndex());
        if (reader.Eof() != plain.Eof()) Mismatch("EOF", reader.FrameIndex());
        if (!moved) return;
        // The reader holds the indices its data reached, the rest are 0.
        const auto bits = reader.ImageBitsShared();
        const auto& expected = plain.Bits();
        if (bits->size() > expected.size() || !std::equal(bits->begin(), bits->end(), expected.begin()) ||
            std::any_of(expected.begin() + static_cast<std::ptrdiff_t>(bits->size()), expected.end(),
                        [](std::uint8_t b) { return b != 0; }))
            Mismatch("colour indices", reader.FrameIndex());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto reader = std::make_shared<marlowen::cGifReader>();
    reader->SetAllocationLimit(kFuzzBufferLimit);
    std::int64_t reported = 0;
    reader->Progress = [&](std::int32_t rows) { reported += rows; };
    reader->ImageComplete = [&] { ++reported; };

    const bool opened = reader->InitFromMemory(data, size, "fuzz.gif");
    TouchProperties(*reader);

    // The viewer's order: count the frames, rewind, compose them all.
    reader->MoveLast();
    reader->MoveFirst();
    marlowen::cBmpRenderer renderer;
    renderer.SetAllocationLimit(kFuzzBufferLimit);
    (void)renderer.Init(reader);
    (void)renderer.MoveFirst();
    while (true) {
        const auto moved = renderer.MoveNext();
        if (moved.Failed() || !moved.Value()) break;
        TouchProperties(*reader);
        const auto image = marlowen::Image(renderer);
        if (!image.Failed()) (void)image.Value().constBits();
    }
    // Rewinding after a full pass, and a second pass without the renderer.
    (void)renderer.MoveFirst();
    (void)marlowen::Image(renderer);
    if (opened) {
        while (reader->MoveNext()) TouchProperties(*reader);
        reader->MoveLast();
    }
    CompareWithPlainWalk(data, size);
    return 0;
}
