#include "gif_reader.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

#include <sys/stat.h>

#include "gif_pow2.h"
#include "platform/regular_file.h"

namespace marlowen {

namespace {

// Offsets of the fields of the three records, as the file lays them out.
constexpr std::size_t kScreenWidthAt = 6;
constexpr std::size_t kScreenHeightAt = 8;
constexpr std::size_t kScreenFlagsAt = 10;
constexpr std::size_t kScreenBackgroundAt = 11;
constexpr std::size_t kImageLeftAt = 0;
constexpr std::size_t kImageTopAt = 2;
constexpr std::size_t kImageWidthAt = 4;
constexpr std::size_t kImageHeightAt = 6;
constexpr std::size_t kImageFlagsAt = 8;
constexpr std::size_t kControlFlagsAt = 1;
constexpr std::size_t kControlDelayAt = 2;
constexpr std::size_t kControlTransparentAt = 4;

constexpr std::uint8_t kImageIntroducer = 0x2C;
constexpr std::uint8_t kExtensionIntroducer = 0x21;
constexpr std::uint8_t kTrailer = 0x3B;
constexpr std::uint8_t kGraphicControlLabel = 0xF9;

// Zero bytes between blocks are passed over, but more than this on one walk
// (a hole in a sparse file: gigabytes that hold nothing) ends the file
// there, so that walking it costs no more than reading this many bytes.
// Encoders write none, or a few.
constexpr std::uint64_t kMostPaddingBytes = std::uint64_t{4} << 20;

// The string table has entries 0 to 4096.
constexpr std::int32_t kTableLast = 4096;
// The decode stack holds positions 0 to 4096: the longest string a table
// can make, since every entry is one byte longer than the code before it
// at most, and the first entry after a clear code is two bytes long. Only
// a chain that loops (a hostile stream) runs past it; such a string comes
// out as its last byte only.
constexpr std::int32_t kStackLast = kTableLast;
// Codes grow no wider than this.
constexpr std::int32_t kMaxGrownCodeSize = 12;
// Above this minimum code size the first mask overflows 32 bits.
constexpr std::int32_t kMaxMinCodeSize = 29;

constexpr std::size_t kReadBlockBytes = 64 * 1024;

// Strings are copied into the colour indices 16 bytes at a time, so the
// buffer has room for a copy that starts at its last byte; in front of it
// the decoder keeps the 256 one-byte strings and room to copy the last.
constexpr std::size_t kBitsSlack = 16;
constexpr std::size_t kBitsHead = 256 + 16;
// A frame's indices start in a buffer this long (or the frame's length, if
// that is less) and grow as the decoder writes them, to twice the length
// each time. Before each code there is room for the longest string and the
// first byte after a clear code.
constexpr std::size_t kFirstBitsBytes = std::size_t{64} << 10;
constexpr std::int64_t kBitsGrowMargin = kStackLast + 3;

std::int32_t LittleSigned16(const std::uint8_t* p) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}

// Sizes and positions are unsigned in the file: 0 to 65535.
std::int32_t LittleUnsigned16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }

// Takes the bits of `value` under `mask` and moves them down so that the
// lowest bit of the mask becomes bit 0.
std::int32_t pvGetBits(std::int32_t value, std::int32_t mask) {
    if (mask <= 0) return 0;
    std::int32_t bits = value & mask;
    while ((mask & 1) == 0) {
        bits /= 2;
        mask /= 2;
    }
    return bits;
}

std::int32_t LutColor(const GifLut& lut, std::int32_t index) {
    const std::size_t at = static_cast<std::size_t>(index & 0xFF) * 3;
    return lut[at] + 256 * lut[at + 1] + 65536 * lut[at + 2];
}

// Keeps a handler from re-entering the reader while it is busy.
class BusyScope {
public:
    explicit BusyScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~BusyScope() { m_flag = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& m_flag;
};

}  // namespace

cGifReader::cGifReader() = default;

cGifReader::~cGifReader() { pvCloseFile(); }

// ---------------------------------------------------------------- opening

bool cGifReader::Init(const std::string& path) {
    if (m_bBusy) return false;
    m_sFilename = path;
    m_uImage.fill(0);
    m_uControl.fill(0);
    m_lFrameIndex = -1;
    m_bEOF = false;

    // Present means its attributes can be read; a missing file leaves any
    // file opened before open.
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) return false;

    pvCloseFile();
    if (!pvOpenFile(path)) return false;
    return pvInitCommon();
}

bool cGifReader::InitFromMemory(const std::uint8_t* data, std::size_t size, const std::string& name) {
    if (m_bBusy) return false;
    m_sFilename = name;
    m_uImage.fill(0);
    m_uControl.fill(0);
    m_lFrameIndex = -1;
    m_bEOF = false;

    pvCloseFile();
    m_pMemory = data;
    m_lFileSize = data ? static_cast<std::int64_t>(size) : 0;
    m_uWindow = Window{data, 0, m_lFileSize};
    m_lPosition = 0;
    m_lDataStart = -1;
    m_hFile = 1;
    return pvInitCommon();
}

bool cGifReader::pvInitCommon() {
    pvReadBuffer(m_uScreen.data(), m_uScreen.size());
    const std::string signature = SigVersion();
    if (signature != "GIF89a" && signature != "GIF87a") {
        // "Invalid GIF file": the file stays open, without a data start.
        return false;
    }
    // Entries past the file's table are black, whatever an earlier file had.
    m_aGlobalLut.fill(0);
    if (HasGlobalLut()) pvReadBuffer(m_aGlobalLut.data(), 3 * static_cast<std::size_t>(GlobalLutSize()));
    m_lDataStart = m_lPosition;
    return true;
}

bool cGifReader::pvOpenFile(const std::string& path) {
    // Only a regular file can be read as a GIF; a folder, a pipe or a device
    // fails to open at once, as a folder always did.
    std::FILE* file = OpenRegularFileStream(path);
    if (!file) return false;
    struct stat st {};
    if (::fstat(::fileno(file), &st) != 0) {
        std::fclose(file);
        return false;
    }
    m_pFile = file;
    m_lFileSize = static_cast<std::int64_t>(st.st_size);
    m_uWindow = Window{};
    m_lPosition = 0;
    m_lDataStart = -1;
    m_hFile = 1;
    return true;
}

void cGifReader::pvCloseFile() {
    if (m_pFile) std::fclose(m_pFile);  // a failing close changes nothing here
    m_pFile = nullptr;
    m_pMemory = nullptr;
    m_uWindow = Window{};
    m_lFileSize = 0;
    m_hFile = 0;
}

// ---------------------------------------------------------------- reading

cGifReader::Window cGifReader::pvFetch(std::int64_t position) {
    if (!m_pFile || position < 0 || position >= m_lFileSize) return Window{};
    try {
        if (m_aBlock.empty()) m_aBlock.resize(kReadBlockBytes);
    } catch (const std::bad_alloc&) {
        return Window{};
    }
    const auto wanted = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(m_aBlock.size()), m_lFileSize - position));
    std::size_t got = 0;
    if (std::fseek(m_pFile, static_cast<long>(position), SEEK_SET) == 0)
        got = std::fread(m_aBlock.data(), 1, wanted, m_pFile);
    if (got == 0) {
        // The file has shrunk since it was opened: its end is here now.
        m_lFileSize = position;
        return Window{};
    }
    m_uWindow = Window{m_aBlock.data(), position, static_cast<std::int64_t>(got)};
    return m_uWindow;
}

std::uint8_t cGifReader::pvReadByte() {
    auto at = static_cast<std::uint64_t>(m_lPosition - m_uWindow.start);
    if (at < static_cast<std::uint64_t>(m_uWindow.length)) {
        ++m_lPosition;
        return m_uWindow.data[at];
    }
    std::uint8_t byte = 0;  // past the end every read gives 0
    if (m_lPosition >= 0 && m_lPosition < m_lFileSize) {
        const Window window = pvFetch(m_lPosition);
        at = static_cast<std::uint64_t>(m_lPosition - window.start);
        if (at < static_cast<std::uint64_t>(window.length)) byte = window.data[at];
    }
    ++m_lPosition;
    return byte;
}

void cGifReader::pvReadBuffer(std::uint8_t* destination, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) destination[i] = pvReadByte();
}

void cGifReader::pvSkipBlock() {
    for (;;) {
        const std::uint8_t size = pvReadByte();
        m_lBlockLeft = size;
        if (size == 0) return;
        m_lPosition += size;  // may run past the end; later reads give 0
    }
}

void cGifReader::pvSkipRestOfImageData() {
    if (m_lBlockLeft > 0) m_lPosition += m_lBlockLeft;
    m_lBlockLeft = 0;
    for (;;) {
        const std::uint8_t size = pvReadByte();
        if (size == 0) break;
        m_lPosition += size;
    }
    m_lBlockLeft = 0;
}

// ---------------------------------------------------------------- walking

bool cGifReader::MoveFirst() {
    if (m_bBusy || m_hFile == 0 || m_lDataStart < 0) return false;
    m_lPosition = m_lDataStart;
    m_lFrameIndex = -1;
    m_bEOF = false;
    return true;
}

bool cGifReader::MoveLast() {
    if (m_bBusy || m_hFile == 0) return false;
    if (m_bEOF) return true;
    BusyScope busy(m_bBusy);
    std::uint64_t padding = 0;  // zero bytes passed over on this walk
    for (;;) {
        if (pvAtEnd()) {  // a missing trailer counts as one
            m_bEOF = true;
            return true;
        }
        switch (pvReadByte()) {
            case kImageIntroducer:
                // Without a local table the frame's table is left alone.
                if (!pvReadImageHeader(false)) return false;
                pvReadByte();  // minimum code size
                pvSkipBlock();
                break;
            case kExtensionIntroducer:
                pvReadByte();  // label; graphic control values are not taken here
                pvSkipBlock();
                break;
            case kTrailer:
                m_bEOF = true;
                return true;
            case 0x00:
                if (++padding > kMostPaddingBytes) {
                    m_bEOF = true;
                    return true;
                }
                continue;
            default:  // "Unexpected image block"
                return false;
        }
    }
}

bool cGifReader::MoveNext() {
    if (m_bBusy || m_hFile == 0 || m_bEOF) return false;
    BusyScope busy(m_bBusy);
    m_bFrameOverMemoryLimit = false;
    std::uint64_t padding = 0;  // zero bytes passed over on this walk
    for (;;) {
        if (pvAtEnd()) {  // a missing trailer counts as one
            m_bEOF = true;
            return false;
        }
        switch (pvReadByte()) {
            case kImageIntroducer: {
                if (!pvReadImageHeader(true) || !pvStartFrame()) break;

                const std::int64_t count = static_cast<std::int64_t>(ImageWidth()) * ImageHeight();
                if (count < 0 || static_cast<std::uint64_t>(count) + 1 > m_lAllocationLimit ||
                    !pvTakeBitsBuffer(static_cast<std::size_t>(count) + 1)) {
                    m_bFrameOverMemoryLimit = true;
                    break;
                }
                pvLzwExpand(count);
                pvSkipRestOfImageData();
                if (ImageComplete) {
                    try {
                        ImageComplete();
                    } catch (...) {
                        break;
                    }
                }
                return true;
            }
            case kExtensionIntroducer:
                if (pvReadByte() == kGraphicControlLabel)
                    pvReadBuffer(m_uControl.data(), m_uControl.size());
                else
                    pvSkipBlock();  // comment, plain text, application
                continue;
            case kTrailer:
                m_bEOF = true;
                return false;
            case 0x00:
                if (++padding > kMostPaddingBytes)
                    break;  // taken as the end of the file
                continue;
            default:  // "Unexpected image block"
                break;
        }
        // Every failure of a frame ends the walk.
        m_bEOF = true;
        return false;
    }
}

bool cGifReader::pvReadImageHeader(bool globalLutWithoutLocal) {
    if (m_lFrameIndex == INT32_MAX) return false;
    ++m_lFrameIndex;
    pvReadBuffer(m_uImage.data(), m_uImage.size());
    // A colour index past the frame's own table is black: never a colour
    // an earlier frame's table left behind, which would make the frame's
    // colours depend on how the file was walked before it.
    if (HasLocalLut()) {
        m_aImageLut.fill(0);
        pvReadBuffer(m_aImageLut.data(), 3 * static_cast<std::size_t>(LocalLutSize()));
    } else if (globalLutWithoutLocal)
        m_aImageLut = m_aGlobalLut;
    return true;
}

bool cGifReader::pvStartFrame() {
    const std::int32_t s = pvReadByte();
    m_lInitCodeSize = s + 1;
    if (s > kMaxMinCodeSize) return false;
    m_lClearCode = GifPow2(s);
    m_lBitCount = 0;
    m_lBitBuffer = 0;
    m_lCodeSize = s + 1;
    m_lMaxCode = GifPow2(s + 1) - 1;
    m_lBlockLeft = 0;
    return true;
}

// The frame decodes into a buffer that nobody else holds: the current one,
// else the spare, else a new one. A buffer taken again keeps its old bytes;
// pvLzwExpand shortens it to the bytes it writes.
bool cGifReader::pvTakeBitsBuffer(std::size_t bytes) {
    m_lFrameBytes = 0;
    try {
        if (!m_aBits || m_aBits.use_count() > 1) {
            if (m_aSpareBits && m_aSpareBits.use_count() == 1) {
                std::swap(m_aBits, m_aSpareBits);
            } else {
                m_aSpareBits = std::move(m_aBits);
                m_aBits = std::make_shared<GifBuffer>();
            }
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!m_aBits->Reuse(std::min(bytes, kFirstBitsBytes), kBitsSlack, kBitsHead)) return false;
    m_lFrameBytes = bytes;
    return true;
}

// Where the decoder, having written that many indices, has to grow the
// buffer before the next code; never while the buffer holds the frame.
std::int64_t cGifReader::pvBitsGrowPoint(std::int64_t room) const {
    const auto have = static_cast<std::int64_t>(m_aBits->size());
    return have >= room ? INT64_MAX : have - kBitsGrowMargin;
}

// Ends the frame's indices after `written` of them. A frame its data fill
// keeps the byte past its end, as 0 unless the data reached it. Otherwise
// what was not decoded is index 0 without being held (the bytes past the
// written ones may hold an earlier frame, and string copies run on past
// their end).
void cGifReader::pvEndBits(std::uint8_t* bits, std::int64_t written, std::int64_t count) {
    const std::int64_t room = count + 1;
    if (written >= count && static_cast<std::int64_t>(m_aBits->size()) >= room) {
        if (written < room) bits[written] = 0;
        return;
    }
    m_aBits->Shorten(static_cast<std::size_t>(std::min(written, room)));
}

bool cGifReader::pvGrowBits(std::int64_t written, std::int64_t room) {
    const auto have = static_cast<std::int64_t>(m_aBits->size());
    const std::int64_t wanted = std::min(room, std::max(2 * have, written + kBitsGrowMargin));
    return m_aBits->Grow(static_cast<std::size_t>(wanted), kBitsSlack);
}

bool cGifReader::pvRaiseProgress(std::int32_t rows) {
    try {
        Progress(rows);
        return true;
    } catch (...) {
        return false;
    }
}

// ---------------------------------------------------------------- LZW

namespace {

// Copies 16 bytes; the two places may overlap, as the bytes are all read
// before any is written. Strings are copied this way: a copy may start less
// than 16 bytes after its source, whose bytes beyond the string are then
// read, written over and later written again.
inline void Copy16(std::uint8_t* to, const std::uint8_t* from) {
    std::uint8_t chunk[16];
    std::memcpy(chunk, from, 16);
    std::memcpy(to, chunk, 16);
}

// Writes the string of `code` onto the decode stack from position `p` on
// (stack[p] is stackBytes[kStackLast - p], so that the string reads forwards)
// and gives the position of its first byte; on a failure 0, so that stack[0]
// alone comes out for the code. Only codes of the table come here, so
// stack[0] is always written before it is read.
std::int32_t DecodeToStack(std::uint8_t* stackBytes, std::int32_t p, std::int32_t code, std::int32_t clearCode,
                           const std::int32_t* prefix, const std::uint8_t* suffix) {
    while (code >= clearCode) {
        if (code > kTableLast) return 0;
        stackBytes[kStackLast - p] = suffix[code];
        ++p;
        code = prefix[code];
        if (p > kStackLast) return 0;  // a chain that loops
    }
    stackBytes[kStackLast - p] = static_cast<std::uint8_t>(code);  // a byte here
    return p;
}

}  // namespace

// Where the decoder reads: the current window of the file, the position in
// it and what is left of the current sub-block.
struct cGifReader::LzwInput {
    Window window;
    std::int64_t position = 0;
    std::int32_t blockLeft = 0;
};

// The next data byte of a chain of sub-blocks; a zero size met while data
// are still wanted counts as 256 bytes.
std::uint32_t cGifReader::pvLzwInputByte(LzwInput& in) {
    auto readByte = [&]() -> std::uint32_t {
        auto at = static_cast<std::uint64_t>(in.position - in.window.start);
        if (at < static_cast<std::uint64_t>(in.window.length)) {
            ++in.position;
            return in.window.data[at];
        }
        std::uint32_t byte = 0;
        if (in.position >= 0 && in.position < m_lFileSize) {
            in.window = pvFetch(in.position);
            at = static_cast<std::uint64_t>(in.position - in.window.start);
            if (at < static_cast<std::uint64_t>(in.window.length)) byte = in.window.data[at];
        }
        ++in.position;
        return byte;
    };
    if (in.blockLeft <= 0) {
        const std::uint32_t size = readByte();
        in.blockLeft = size == 0 ? 256 : static_cast<std::int32_t>(size);
    }
    const std::uint32_t byte = readByte();
    --in.blockLeft;
    return byte;
}

void cGifReader::pvLzwExpand(std::int64_t count) {
    if (m_lClearCode <= 256)
        pvLzwExpandBytes(count);
    else
        pvLzwExpandAny(count);
}

// The decoder for a minimum code size of 8 or less, which is what GIF files
// have: every code below the clear code is a colour index, and codes are 12
// bits wide at most. Every string the table knows in full has been written
// out once already: a colour index in the 256 bytes in front of bits, which
// hold 0 to 255, and a table entry as the string of `old` followed by the
// first byte of the code after it. The string of a code is therefore a copy
// of an earlier part of memory, made 16 bytes at a time. Entries whose
// string is not known in full (their chain may run through entries of an
// earlier table) and strings longer than the decode stack go the way of
// pvLzwExpandAny, through the decode stack.
void cGifReader::pvLzwExpandBytes(std::int64_t count) {
    const std::int32_t clearCode = m_lClearCode;
    const std::int32_t endCode = clearCode + 1;
    const std::int32_t initCodeSize = m_lInitCodeSize;
    std::int32_t* const prefix = m_aPrefix.data();
    std::uint8_t* const suffix = m_aSuffix.data();

    // The one-byte strings, and room for a 16-byte copy from the last. The
    // buffer may move as it grows; copies are found from base.
    std::uint8_t* bits = m_aBits->data();
    std::uint8_t* base = bits - kBitsHead;
    for (int c = 0; c < 256; ++c) base[c] = static_cast<std::uint8_t>(c);
    std::memset(base + 256, 0, kBitsHead - 256);

    // Per code: the length of its string when known (0 when not), and where
    // a copy of it starts, counted from base. Valid for codes below the
    // clear code and for entries added since the last clear code.
    std::uint16_t lengths[kTableLast + 1];
    std::uint32_t sources[kTableLast + 1];
    for (std::int32_t c = 0; c < clearCode; ++c) {
        lengths[c] = 1;
        sources[c] = static_cast<std::uint32_t>(c);
    }
    lengths[clearCode] = 0;
    lengths[endCode] = 0;
    constexpr std::uint32_t kLongest = kStackLast + 1;
    std::uint8_t stackBytes[kStackLast + 1];

    // Codes come lowest bit first. Within a sub-block and the window the
    // buffer takes up to seven bytes at once, from `at` on; `fastEnd` is the
    // last offset from which eight bytes may be read. Elsewhere bytes come
    // one at a time through `in`, which is brought up to date first. In
    // between, `in` holds where `synced` was.
    LzwInput in{m_uWindow, m_lPosition, m_lBlockLeft};
    std::int64_t at = 0, synced = 0, fastEnd = 0;
    auto settle = [](const LzwInput& input, std::int64_t& offset, std::int64_t& mark, std::int64_t& end) {
        offset = input.position - input.window.start;
        mark = offset;
        end = offset >= 0 ? std::min<std::int64_t>(offset + input.blockLeft, input.window.length) - 8 : INT64_MIN;
    };
    auto bringUp = [](LzwInput& input, std::int64_t offset, std::int64_t mark) {
        input.position += offset - mark;
        input.blockLeft -= static_cast<std::int32_t>(offset - mark);
    };
    settle(in, at, synced, fastEnd);
    std::uint64_t buffer = static_cast<std::uint32_t>(m_lBitBuffer);
    std::int32_t bitCount = m_lBitCount;
    std::int32_t codeSize = m_lCodeSize;
    std::uint64_t codeMask = (std::uint64_t{1} << codeSize) - 1;
    // The code size grows when next gets to growAt; never beyond 12 bits.
    std::int32_t growAt = codeSize < kMaxGrownCodeSize ? GifPow2(codeSize) : INT32_MAX;

#define MARLOWEN_READ_CODE(code)                                                                    \
    do {                                                                                            \
        if (bitCount < codeSize) {                                                                  \
            if (at <= fastEnd) {                                                                    \
                std::uint64_t word;                                                                 \
                if constexpr (std::endian::native == std::endian::little) {                         \
                    std::memcpy(&word, in.window.data + at, sizeof word);                           \
                } else {                                                                            \
                    word = 0;                                                                       \
                    for (int b = 7; b >= 0; --b) word = word << 8 | in.window.data[at + b];         \
                }                                                                                   \
                const std::int32_t take = (63 - bitCount) >> 3;                                     \
                buffer |= (word & ((std::uint64_t{1} << (8 * take)) - 1)) << bitCount;              \
                bitCount += 8 * take;                                                               \
                at += take;                                                                         \
            } else {                                                                                \
                bringUp(in, at, synced);                                                            \
                do {                                                                                \
                    buffer |= static_cast<std::uint64_t>(pvLzwInputByte(in)) << bitCount;           \
                    bitCount += 8;                                                                  \
                } while (bitCount < codeSize);                                                      \
                settle(in, at, synced, fastEnd);                                                    \
            }                                                                                       \
        }                                                                                           \
        code = static_cast<std::int32_t>(buffer & codeMask);                                        \
        buffer >>= codeSize;                                                                        \
        bitCount -= codeSize;                                                                       \
    } while (false)

    const std::int32_t width = ImageWidth();
    const bool reporting = static_cast<bool>(Progress) && width > 0;
    std::int64_t reportAt = reporting ? std::int64_t{10} * width : INT64_MAX;
    const std::int64_t room = count + 1;  // bits has indices 0 to count
    std::int64_t growAtIndex = pvBitsGrowPoint(room);
    // Progress and the buffer's length are looked at whenever j gets to limit.
    std::int64_t limit = std::min({count, reportAt, growAtIndex});

    std::int64_t j = 0;
    std::int32_t next = clearCode + 2;
    std::int32_t old = 0;
    std::int64_t oldStart = 0;    // where the string of old was put out
    std::uint32_t oldLength = 0;  // its length, as far as known
    std::uint8_t lastByte = 0;    // the first byte of the string of old

    std::int32_t code = 0;
    MARLOWEN_READ_CODE(code);  // the stream is expected to open with a clear code
    while (j < count) {
        // The first code, at the start and after a clear code: a byte.
        MARLOWEN_READ_CODE(code);
        if (code == endCode) break;
        old = code;
        oldStart = j;
        oldLength = code < clearCode ? 1 : 0;
        if (code > 0xFF) break;  // not a colour index
        lastByte = static_cast<std::uint8_t>(code);
        bits[j++] = lastByte;

        bool cleared = false;
        for (;;) {
            if (j >= limit) {
                if (j >= reportAt) {
                    const auto rows = static_cast<std::int32_t>(j / width);
                    m_lPosition = in.position + (at - synced);
                    if (!pvRaiseProgress(rows)) goto done;
                    reportAt = (static_cast<std::int64_t>(rows) + 10) * width;
                }
                if (j >= count) break;
                if (j >= growAtIndex) {
                    if (!pvGrowBits(j, room)) goto done;  // as when the frame ran out of memory
                    bits = m_aBits->data();
                    base = bits - kBitsHead;
                    growAtIndex = pvBitsGrowPoint(room);
                }
                limit = std::min({count, reportAt, growAtIndex});
            }
            MARLOWEN_READ_CODE(code);
            const std::int64_t start = j;
            std::uint32_t length;
            if (code < next) {
                length = lengths[code];
                if (length - 1 < kLongest && j + length <= room) [[likely]] {
                    const std::uint8_t* from = base + sources[code];
                    std::uint8_t* to = bits + j;
                    std::uint32_t i = 0;
                    do {
                        Copy16(to + i, from + i);
                        i += 16;
                    } while (i < length);
                    lastByte = *from;
                    j += length;
                } else if (code == endCode) {
                    goto done;
                } else if (code == clearCode) {
                    codeSize = initCodeSize;
                    codeMask = (std::uint64_t{1} << codeSize) - 1;
                    growAt = codeSize < kMaxGrownCodeSize ? GifPow2(codeSize) : INT32_MAX;
                    next = clearCode + 2;
                    cleared = true;
                    break;
                } else {
                    // Through the decode stack; a string that does not fit
                    // comes out as stack[0] alone.
                    const std::int32_t top = DecodeToStack(stackBytes, 0, code, clearCode, prefix, suffix);
                    const std::uint8_t* string = &stackBytes[kStackLast - top];
                    lastByte = *string;
                    const std::int64_t n = top + 1;
                    if (j + n > room) {
                        // The last index of bits is count; writing beyond
                        // it ends the frame.
                        std::memcpy(bits + j, string, static_cast<std::size_t>(room - j));
                        j = room;
                        goto done;
                    }
                    std::memcpy(bits + j, string, static_cast<std::size_t>(n));
                    j += n;
                }
            } else if (code == next) {
                // The string of old and its own first byte.
                length = oldLength + (oldLength != 0);
                if (oldLength - 1 < kLongest - 1 && j + length <= room) {
                    const std::uint8_t* from = bits + oldStart;
                    std::uint8_t* to = bits + j;
                    for (std::uint32_t i = 0; i < oldLength; i += 16) Copy16(to + i, from + i);
                    to[oldLength] = lastByte;
                    j += length;
                } else {
                    stackBytes[kStackLast] = lastByte;
                    const std::int32_t top = DecodeToStack(stackBytes, 1, old, clearCode, prefix, suffix);
                    const std::uint8_t* string = &stackBytes[kStackLast - top];
                    lastByte = *string;
                    const std::int64_t n = top + 1;
                    if (j + n > room) {
                        std::memcpy(bits + j, string, static_cast<std::size_t>(room - j));
                        j = room;
                        goto done;
                    }
                    std::memcpy(bits + j, string, static_cast<std::size_t>(n));
                    j += n;
                }
            } else {
                goto done;  // "Invalid LZW code encountered"
            }
            if (next > kTableLast) goto done;
            prefix[next] = old;
            suffix[next] = lastByte;
            lengths[next] = static_cast<std::uint16_t>(oldLength + (oldLength != 0));
            sources[next] = static_cast<std::uint32_t>(kBitsHead + oldStart);
            if (++next >= growAt) {
                ++codeSize;
                codeMask = (std::uint64_t{1} << codeSize) - 1;
                growAt = codeSize < kMaxGrownCodeSize ? GifPow2(codeSize) : INT32_MAX;
            }
            old = code;
            oldStart = start;
            oldLength = length;
        }
        if (!cleared) break;
    }
done:
#undef MARLOWEN_READ_CODE
    pvEndBits(bits, j, count);

    // Whole bytes read ahead are given back, so that the reader stops where
    // a byte-by-byte read would: between two codes that holds fewer than 8.
    bringUp(in, at, synced);
    const std::int32_t readAhead = bitCount / 8;
    in.position -= readAhead;
    in.blockLeft += readAhead;
    bitCount -= 8 * readAhead;
    buffer &= (std::uint64_t{1} << bitCount) - 1;

    m_lCodeSize = codeSize;
    m_lMaxCode = GifPow2(codeSize) - 1;
    m_lBitBuffer = static_cast<std::int32_t>(buffer);
    m_lBitCount = bitCount;
    m_lBlockLeft = in.blockLeft;
    m_lPosition = in.position;
    m_uWindow = in.window;
}

// The decoder for any minimum code size, wide codes included.
void cGifReader::pvLzwExpandAny(std::int64_t count) {
    // The bit and block state live in locals while a frame decodes; they go
    // back to the members at the end, wherever decoding stops.
    const std::int32_t clearCode = m_lClearCode;
    const std::int32_t endCode = clearCode + 1;
    const std::int32_t initCodeSize = m_lInitCodeSize;
    std::int32_t codeSize = m_lCodeSize;
    std::int32_t maxCode = m_lMaxCode;
    const auto bitBuffer = static_cast<std::uint32_t>(m_lBitBuffer);
    std::int32_t bitCount = m_lBitCount;
    std::int32_t blockLeft = m_lBlockLeft;
    std::int64_t position = m_lPosition;
    Window window = m_uWindow;
    std::int32_t* const prefix = m_aPrefix.data();
    std::uint8_t* const suffix = m_aSuffix.data();

    auto readByte = [&]() -> std::uint32_t {
        auto at = static_cast<std::uint64_t>(position - window.start);
        if (at < static_cast<std::uint64_t>(window.length)) {
            ++position;
            return window.data[at];
        }
        std::uint32_t byte = 0;
        if (position >= 0 && position < m_lFileSize) {
            window = pvFetch(position);
            at = static_cast<std::uint64_t>(position - window.start);
            if (at < static_cast<std::uint64_t>(window.length)) byte = window.data[at];
        }
        ++position;
        return byte;
    };
    // A zero size met while data are still wanted counts as 256 bytes: the
    // decoder then reads on into whatever follows in the file.
    auto readSubBlockByte = [&]() -> std::uint32_t {
        if (blockLeft <= 0) {
            const std::uint32_t size = readByte();
            blockLeft = size == 0 ? 256 : static_cast<std::int32_t>(size);
        }
        const std::uint32_t byte = readByte();
        --blockLeft;
        return byte;
    };
    // Codes come lowest bit first. Up to 24 bits wide the buffer cannot
    // overflow; wider codes (a minimum code size of 24 to 29) can, and an
    // overflowing byte gives code 0 with the byte used up, so they are read
    // byte by byte. Narrower codes take up to seven bytes of the current
    // sub-block at once; the whole bytes read ahead are given back when the
    // frame ends, so that the reader stops where a byte-by-byte read would.
    const bool wideCodes = initCodeSize > 24;
    std::uint64_t buffer = bitBuffer;
    auto readCode = [&]() -> std::int32_t {
        if (!wideCodes) {
            while (bitCount < codeSize) {
                const std::int64_t at = position - window.start;
                if (blockLeft >= 8 && at >= 0 && at + 8 <= window.length) {
                    const std::int32_t take = (63 - bitCount) >> 3;
                    std::uint64_t word = 0;
                    if constexpr (std::endian::native == std::endian::little) {
                        std::memcpy(&word, window.data + at, sizeof word);
                    } else {
                        for (int i = 7; i >= 0; --i) word = word << 8 | window.data[at + i];
                    }
                    buffer |= (word & ((std::uint64_t{1} << (8 * take)) - 1)) << bitCount;
                    bitCount += 8 * take;
                    position += take;
                    blockLeft -= take;
                } else {
                    buffer |= static_cast<std::uint64_t>(readSubBlockByte()) << bitCount;
                    bitCount += 8;
                }
            }
        } else {
            while (bitCount < codeSize) {
                const std::int64_t shifted =
                    static_cast<std::int64_t>(readSubBlockByte()) * GifPow2(bitCount);
                if (shifted > INT32_MAX) return 0;
                buffer |= static_cast<std::uint64_t>(shifted);
                bitCount += 8;
            }
        }
        const auto code = static_cast<std::int32_t>(buffer & ((std::uint64_t{1} << codeSize) - 1));
        buffer >>= codeSize;
        bitCount -= codeSize;
        return code;
    };

    // stack[p] of the decode stack is stackBytes[kStackLast - p], so that a
    // string, written last byte first, reads forwards in memory.
    std::uint8_t stackBytes[kStackLast + 1] = {};
    auto stackAt = [&](std::int32_t p) -> std::uint8_t& { return stackBytes[kStackLast - p]; };
    // Writes the string of `code` from stack position `p` on and gives the
    // position of its first byte; on a failure 0, so that stack[0] alone
    // comes out for the code.
    auto decodeString = [&](std::int32_t p, std::int32_t code) -> std::int32_t {
        while (code >= clearCode) {
            if (code > kTableLast) return 0;
            stackAt(p) = suffix[code];
            ++p;
            code = prefix[code];
            if (p > kStackLast) return 0;  // a chain that loops
        }
        if (code > 0xFF) return 0;
        stackAt(p) = static_cast<std::uint8_t>(code);
        return p;
    };

    // Every entry added since the last clear code whose chain is clean (it
    // runs through entries of this table down to a byte) has its string
    // already written out once in `bits`: the string of `old` followed by
    // the first byte of the code after it. Such an entry keeps its length
    // and where that copy starts, and is written by copying it, 16 bytes at
    // a time. lengths[e] is 0 for an entry whose chain may run through
    // entries of an earlier table; those go through the decode stack.
    std::uint16_t lengths[kTableLast + 1];
    std::uint32_t starts[kTableLast + 1];
    std::int32_t next = clearCode + 2;
    auto knownLength = [&](std::int32_t c) -> std::uint32_t {
        if (c < clearCode) return c <= 0xFF ? 1 : 0;
        return c >= clearCode + 2 && c < next ? lengths[c] : 0;
    };
    // Copies n bytes from an earlier part of bits (ending at or before
    // `to`); may write up to 15 bytes past to + n, into what comes later.
    auto copyString = [](std::uint8_t* to, const std::uint8_t* from, std::uint32_t n) {
        for (std::uint32_t i = 0; i < n; i += 16) Copy16(to + i, from + i);
    };
    // The longest string the decode stack holds.
    constexpr std::uint32_t kLongest = kStackLast + 1;

    const std::int32_t width = ImageWidth();
    const bool reporting = static_cast<bool>(Progress) && width > 0;
    std::int32_t lastRow = 0;
    std::int64_t reportAt = reporting ? std::int64_t{10} * width : INT64_MAX;

    bool first = true;
    std::int32_t old = 0;
    std::int64_t oldStart = 0;  // where the string of `old` was written
    std::uint8_t lastByte = 0;
    std::int64_t j = 0;
    const std::int64_t room = count + 1;  // bits has indices 0 to count
    std::uint8_t* bits = m_aBits->data();
    std::int64_t growAtIndex = pvBitsGrowPoint(room);

    readCode();  // the stream is expected to open with a clear code
    while (j < count) {
        if (j >= growAtIndex) {
            if (!pvGrowBits(j, room)) break;  // as when the frame ran out of memory
            bits = m_aBits->data();
            growAtIndex = pvBitsGrowPoint(room);
        }
        const std::int32_t code = readCode();
        if (code == endCode) break;
        const std::int64_t start = j;
        if (first) {
            first = false;
            old = code;
            oldStart = start;
            if (code > 0xFF) break;  // not a colour index
            lastByte = static_cast<std::uint8_t>(code);
            bits[j++] = lastByte;
        } else if (code == clearCode) {
            first = true;
            codeSize = initCodeSize;
            maxCode = GifPow2(codeSize) - 1;
            next = clearCode + 2;
        } else {
            if (code < clearCode) {
                // A byte is its own string; a code below the clear code that
                // is no byte puts out stack[0] as it is.
                if (code <= 0xFF) stackAt(0) = static_cast<std::uint8_t>(code);
                lastByte = stackAt(0);
                bits[j++] = lastByte;
            } else if (code < next) {
                const std::uint32_t length = lengths[code];
                if (length - 1 < kLongest && j + length <= room) {
                    copyString(bits + j, bits + starts[code], length);
                    lastByte = bits[j];
                    stackAt(0) = suffix[code];
                    j += length;
                } else {
                    const std::int32_t top = decodeString(0, code);
                    lastByte = stackAt(top);
                    const std::int64_t n = top + 1;
                    if (j + n > room) {
                        // The last index of bits is count; writing beyond it
                        // ends the frame.
                        std::memcpy(bits + j, &stackAt(top), static_cast<std::size_t>(room - j));
                        j = room;
                        break;
                    }
                    std::memcpy(bits + j, &stackAt(top), static_cast<std::size_t>(n));
                    j += n;
                }
            } else if (code == next) {
                // The string of old and its own first byte.
                const std::uint32_t oldLength = knownLength(old);
                if (oldLength - 1 < kLongest - 1 && j + oldLength + 1 <= room) {
                    copyString(bits + j, bits + oldStart, oldLength);
                    bits[j + oldLength] = lastByte;
                    stackAt(0) = lastByte;
                    j += oldLength + 1;
                } else {
                    stackAt(0) = lastByte;
                    const std::int32_t top = decodeString(1, old);
                    lastByte = stackAt(top);
                    const std::int64_t n = top + 1;
                    if (j + n > room) {
                        std::memcpy(bits + j, &stackAt(top), static_cast<std::size_t>(room - j));
                        j = room;
                        break;
                    }
                    std::memcpy(bits + j, &stackAt(top), static_cast<std::size_t>(n));
                    j += n;
                }
            } else {
                break;  // "Invalid LZW code encountered"
            }
            if (next > kTableLast) break;
            prefix[next] = old;
            suffix[next] = lastByte;
            const std::uint32_t oldLength = knownLength(old);
            lengths[next] = static_cast<std::uint16_t>(oldLength > 0 ? std::min<std::uint32_t>(oldLength + 1, 0xFFFF) : 0);
            starts[next] = static_cast<std::uint32_t>(oldStart);
            ++next;
            if (next > maxCode && codeSize < kMaxGrownCodeSize) {
                ++codeSize;
                maxCode = GifPow2(codeSize) - 1;
            }
            old = code;
            oldStart = start;
        }
        if (j >= reportAt) {
            const auto rows = static_cast<std::int32_t>(j / width);
            m_lPosition = position;
            if (!pvRaiseProgress(rows)) break;
            lastRow = rows;
            reportAt = (static_cast<std::int64_t>(lastRow) + 10) * width;
        }
    }
    pvEndBits(bits, j, count);

    // Between two codes a byte-by-byte read holds fewer than 8 bits (wide
    // codes are read byte by byte, and an overflow may leave more).
    const std::int32_t readAhead = wideCodes ? 0 : bitCount / 8;
    position -= readAhead;
    blockLeft += readAhead;
    bitCount -= 8 * readAhead;
    buffer &= (std::uint64_t{1} << bitCount) - 1;

    m_lCodeSize = codeSize;
    m_lMaxCode = maxCode;
    m_lBitBuffer = static_cast<std::int32_t>(buffer);
    m_lBitCount = bitCount;
    m_lBlockLeft = blockLeft;
    m_lPosition = position;
}

// ---------------------------------------------------------------- properties

std::int32_t cGifReader::pvScreenField(std::size_t offset) const { return LittleUnsigned16(&m_uScreen[offset]); }
std::int32_t cGifReader::pvImageField(std::size_t offset) const { return LittleUnsigned16(&m_uImage[offset]); }

std::string cGifReader::SigVersion() const { return std::string(m_uScreen.begin(), m_uScreen.begin() + 6); }
bool cGifReader::HasGlobalLut() const { return pvGetBits(m_uScreen[kScreenFlagsAt], 0x80) != 0; }
std::int32_t cGifReader::ScreenWidth() const { return pvScreenField(kScreenWidthAt); }
std::int32_t cGifReader::ScreenHeight() const { return pvScreenField(kScreenHeightAt); }
std::int32_t cGifReader::BackgroundIndex() const { return m_uScreen[kScreenBackgroundAt]; }
std::int32_t cGifReader::BackgroundColor() const { return LutColor(m_aGlobalLut, BackgroundIndex()); }
std::int32_t cGifReader::GlobalLutSize() const { return GifPow2(pvGetBits(m_uScreen[kScreenFlagsAt], 7) + 1); }

bool cGifReader::IsInterlaced() const { return pvGetBits(m_uImage[kImageFlagsAt], 0x40) != 0; }
bool cGifReader::HasLocalLut() const { return pvGetBits(m_uImage[kImageFlagsAt], 0x80) != 0; }
std::int32_t cGifReader::LocalLutSize() const { return GifPow2(pvGetBits(m_uImage[kImageFlagsAt], 7) + 1); }
std::int32_t cGifReader::ImageLeft() const { return pvImageField(kImageLeftAt); }
std::int32_t cGifReader::ImageTop() const { return pvImageField(kImageTopAt); }
std::int32_t cGifReader::ImageWidth() const { return pvImageField(kImageWidthAt); }
std::int32_t cGifReader::ImageHeight() const { return pvImageField(kImageHeightAt); }

bool cGifReader::IsTransparent() const { return pvGetBits(m_uControl[kControlFlagsAt], 0x01) != 0; }
bool cGifReader::UserInput() const { return pvGetBits(m_uControl[kControlFlagsAt], 0x02) != 0; }
std::int32_t cGifReader::DisposalMethod() const { return pvGetBits(m_uControl[kControlFlagsAt], 0x1C); }
std::int32_t cGifReader::TransparentIndex() const { return m_uControl[kControlTransparentAt]; }
std::int32_t cGifReader::TransparentColor() const { return LutColor(m_aImageLut, TransparentIndex()); }
std::int32_t cGifReader::DelayTime() const { return LittleSigned16(&m_uControl[kControlDelayAt]); }

std::vector<std::uint8_t> cGifReader::ImageLut() const { return {m_aImageLut.begin(), m_aImageLut.end()}; }

std::vector<std::uint8_t> cGifReader::ImageBits() const {
    if (!m_aBits) return {};
    std::vector<std::uint8_t> bits(std::max(m_lFrameBytes, m_aBits->size()), 0);
    std::copy(m_aBits->begin(), m_aBits->end(), bits.begin());
    return bits;
}

}  // namespace marlowen
