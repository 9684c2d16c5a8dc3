// cGifReader: walks a GIF87a/89a file frame by frame and decodes each
// frame's LZW data into colour indices. It draws nothing (see cBmpRenderer).
//
// The reader never passes a failure on: every operation reports failure
// only through its boolean result and Eof(). Hostile files are expected:
// sizes read from a file never decide an allocation unchecked, and reads
// past the end of the file yield zeros.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gif_buffer.h"

namespace marlowen {

// No buffer built from sizes read from a file may be larger than this.
inline constexpr std::size_t kGifMaxBufferBytes = std::size_t{256} * 1024 * 1024;

// Entries 0..255 of a colour table, three bytes each: red, green, blue.
using GifLut = std::array<std::uint8_t, 768>;

class cGifReader {
public:
    cGifReader();
    ~cGifReader();
    cGifReader(const cGifReader&) = delete;
    cGifReader& operator=(const cGifReader&) = delete;

    // Events, raised synchronously from within MoveNext. Both may be empty.
    // Progress gets the count of complete rows decoded so far in the current
    // frame, each time it has grown by at least 10 since the last report.
    std::function<void(std::int32_t rows)> Progress;
    // Once per successful MoveNext, after the image data have been read.
    std::function<void()> ImageComplete;

    // Opens the file read-only, reads the header and the global colour table
    // and stands before the first frame.
    bool Init(const std::string& path);
    // Like Init, on bytes already in memory; `name` becomes filename(). The
    // bytes must stay alive and unchanged as long as the reader reads them.
    bool InitFromMemory(const std::uint8_t* data, std::size_t size, const std::string& name = {});

    // Reads up to and including the next image and decodes it.
    bool MoveNext();
    // Back to the position just after the header, before the first frame.
    bool MoveFirst();
    // Reads on to the trailer without decoding, counting images in FrameIndex.
    bool MoveLast();

    const std::string& filename() const { return m_sFilename; }
    std::string SigVersion() const;
    bool HasGlobalLut() const;
    std::int32_t ScreenWidth() const;
    std::int32_t ScreenHeight() const;
    std::int32_t BackgroundColor() const;  // 0x00BBGGRR
    std::int32_t BackgroundIndex() const;
    std::int32_t GlobalLutSize() const;

    bool IsInterlaced() const;
    bool HasLocalLut() const;
    std::int32_t LocalLutSize() const;
    std::int32_t ImageLeft() const;
    std::int32_t ImageTop() const;
    std::int32_t ImageWidth() const;
    std::int32_t ImageHeight() const;

    bool IsTransparent() const;
    std::int32_t TransparentColor() const;  // 0x00BBGGRR, from the frame's table
    std::int32_t TransparentIndex() const;
    bool UserInput() const;
    std::int32_t DisposalMethod() const;
    std::int32_t DelayTime() const;  // hundredths of a second

    // Copies of the current frame's colour table and colour indices: one
    // byte a pixel and one more, those the frame's data never reached 0.
    std::vector<std::uint8_t> ImageLut() const;
    std::vector<std::uint8_t> ImageBits() const;
    // The indices without copying: the frame's and the byte past it, or,
    // when the frame's data end early, only as far as they reached; every
    // pixel past the buffer's end is index 0. A frame's buffer grows as its
    // pixels come, so that a file claiming a frame larger than its data
    // costs the pixels it holds. The buffer behind ImageBitsShared() is
    // never changed while it is held: the next frame decodes into one
    // nobody else holds (the reader keeps two and takes turns).
    const GifLut& ImageLutRef() const { return m_aImageLut; }
    std::shared_ptr<const GifBuffer> ImageBitsShared() const { return m_aBits; }

    std::int32_t FrameIndex() const { return m_lFrameIndex; }
    // True once the trailer or the end of the file has been reached, or
    // after a MoveNext has failed. (EOF itself is a macro of <cstdio>.)
    bool Eof() const { return m_bEOF; }
    // True when the last MoveNext failed because its frame needed more
    // memory than the limit allows ("Out of memory"), not at the trailer.
    bool FrameOverMemoryLimit() const { return m_bFrameOverMemoryLimit; }
    bool IsFileOpen() const { return m_hFile != 0; }

    // Lowers (or restores) the largest colour-index buffer a frame may ask
    // for; the fuzzer uses it to keep single runs short.
    void SetAllocationLimit(std::size_t bytes) { m_lAllocationLimit = bytes; }

private:
    struct Window {
        const std::uint8_t* data = nullptr;
        std::int64_t start = 0;
        std::int64_t length = 0;
    };

    bool pvInitCommon();
    bool pvOpenFile(const std::string& path);
    void pvCloseFile();
    Window pvFetch(std::int64_t position);

    std::uint8_t pvReadByte();
    bool pvAtEnd() const { return m_lPosition >= m_lFileSize; }
    void pvReadBuffer(std::uint8_t* destination, std::size_t count);
    void pvSkipBlock();
    void pvSkipRestOfImageData();
    bool pvReadImageHeader(bool globalLutWithoutLocal);
    bool pvStartFrame();
    bool pvTakeBitsBuffer(std::size_t bytes);
    std::int64_t pvBitsGrowPoint(std::int64_t room) const;
    bool pvGrowBits(std::int64_t written, std::int64_t room);
    void pvEndBits(std::uint8_t* bits, std::int64_t written, std::int64_t count);
    void pvLzwExpand(std::int64_t count);
    struct LzwInput;
    std::uint32_t pvLzwInputByte(LzwInput& in);
    void pvLzwExpandBytes(std::int64_t count);
    void pvLzwExpandAny(std::int64_t count);
    bool pvRaiseProgress(std::int32_t rows);

    std::int32_t pvScreenField(std::size_t offset) const;
    std::int32_t pvImageField(std::size_t offset) const;

    // Logical screen descriptor, image descriptor, graphic control record:
    // bytes exactly as the file has them.
    std::array<std::uint8_t, 13> m_uScreen{};
    std::array<std::uint8_t, 9> m_uImage{};
    std::array<std::uint8_t, 6> m_uControl{};

    GifLut m_aGlobalLut{};
    GifLut m_aImageLut{};
    std::shared_ptr<GifBuffer> m_aBits;
    std::shared_ptr<GifBuffer> m_aSpareBits;  // the previous frame's, to decode into next
    std::size_t m_lFrameBytes = 0;            // the current frame's pixels and one byte more

    // The LZW string table; never cleared, entries below a frame's first
    // free code are never read.
    std::array<std::int32_t, 4097> m_aPrefix{};
    std::array<std::uint8_t, 4097> m_aSuffix{};

    std::string m_sFilename;
    std::int32_t m_lFrameIndex = 0;
    bool m_bEOF = false;
    std::int64_t m_lDataStart = -1;  // -1: no data start

    std::int32_t m_lInitCodeSize = 0;
    std::int32_t m_lClearCode = 0;
    std::int32_t m_lCodeSize = 0;
    std::int32_t m_lMaxCode = 0;
    std::int32_t m_lBitBuffer = 0;
    std::int32_t m_lBitCount = 0;
    std::int32_t m_lBlockLeft = 0;

    // The open source: a file read in blocks, or bytes in memory.
    int m_hFile = 0;
    std::FILE* m_pFile = nullptr;
    const std::uint8_t* m_pMemory = nullptr;
    std::vector<std::uint8_t> m_aBlock;
    Window m_uWindow;
    std::int64_t m_lFileSize = 0;
    std::int64_t m_lPosition = 0;

    std::size_t m_lAllocationLimit = kGifMaxBufferBytes;
    bool m_bBusy = false;  // a handler must not re-enter the reader
    bool m_bFrameOverMemoryLimit = false;
};

}  // namespace marlowen
