// libFuzzer target for the picture headers and the BMP decoder: everything
// the program learns of a picture before the budget lets a decoder near it,
// and the decoder it owns. For each input:
//   - the header is read; a usable one has a size above zero, and the
//     memory it promises matches its kind;
//   - a JPEG is passed through the decoder's stream: it never gives more
//     than its limit nor more than the file holds, starts as the file
//     does, and gives the same bytes when read in other pieces;
//   - a PNG is passed through its decoder's stream, which never gives more
//     than the file holds;
//   - a BMP whose header keeps a small budget is decoded: every pixel comes
//     out opaque (defined by the file or the fill colour), and two decodes
//     of the same bytes are equal;
//   - every format's loader reads its header and tells whether the file is
//     complete, whatever the bytes: every usable header has a size above
//     zero and an orientation from 1 to 8, and keeps the loader's format
//     for a file the loader recognises; two reads agree, and neither reads
//     more than a small multiple of the file; a usable header of a file
//     the loader recognises that keeps a small budget is decoded, twice,
//     through a file as the program opens it: the same picture both
//     times, null or of the size the loader said it would give.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

#include <QFile>
#include <QImage>
#include <QtGlobal>
#include <string>

#include "formats/bmp_decoder.h"
#include "formats/format_loader.h"
#include "formats/jpeg_stream.h"
#include "formats/picture_header.h"
#include "formats/png_stream.h"

namespace {

using namespace marlowen;

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "picture_fuzzer: %s\n", what);
        __builtin_trap();
    }
}

std::vector<std::uint8_t> Stream(ByteSource& source, std::uint64_t limit, std::size_t piece)
{
    JpegDecoderStream stream(source, limit);
    std::vector<std::uint8_t> out;
    std::vector<std::uint8_t> chunk(piece);
    while (const std::size_t n = stream.Read(chunk.data(), chunk.size()))
        out.insert(out.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
    return out;
}

void CheckJpegStream(ByteSource& source, std::size_t size, std::uint64_t limit)
{
    const std::vector<std::uint8_t> whole = Stream(source, limit, 4096);
    Check(whole.size() <= limit && whole.size() <= size, "the stream gives more than it may");
    Check(whole.size() >= 2 && whole[0] == 0xFF && whole[1] == 0xD8, "the stream does not start as a JPEG");
    Check(Stream(source, limit, 7) == whole, "the stream depends on how it is read");
}

// A byte source that counts what it gave.
class CountingSource final : public ByteSource {
public:
    CountingSource(const std::uint8_t* data, std::size_t size) : inner_(data, size) {}
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) override
    {
        const std::size_t n = inner_.ReadAt(offset, buffer, count);
        given += n;
        return n;
    }
    std::uint64_t Size() override { return inner_.Size(); }
    std::uint64_t given = 0;

private:
    MemoryByteSource inner_;
};

// The file the loaders decode from, as the program opens one.
const std::string& ScratchFile()
{
    static const std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        return std::string(dir && *dir ? dir : "/tmp") + "/picture_fuzzer-" + std::to_string(getpid());
    }();
    return path;
}

QImage DecodeFromFile(const FormatLoader& loader, const PictureHeader& header, QSize want,
                      const PictureBudget& budget)
{
    QFile file(QString::fromStdString(ScratchFile()));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return loader.Decode(file, ScratchFile(), header, want, budget);
}

bool HeifFamily(PictureFormat format)
{
    return format == PictureFormat::Heif || format == PictureFormat::Avif;
}

void CheckLoaders(const std::uint8_t* data, std::size_t size)
{
    // What a reader may take of the file: a small multiple of it, and the
    // few kilobytes a header look costs however short the file.
    const std::uint64_t most = 64 * static_cast<std::uint64_t>(size) + 65536;
    PictureBudget small;
    small.pixels = 1 << 20;
    small.bytes = 32u << 20;
    bool written = false;
    for (const FormatLoader* loader : FormatLoaders()) {
        CountingSource first(data, size), second(data, size), whole(data, size);
        const PictureHeader header = loader->ReadHeader(first, PictureBudget{});
        const PictureHeader again = loader->ReadHeader(second, PictureBudget{});
        Check(first.given <= most, "a header read takes far more than the file holds");
        Check(header.width == again.width && header.height == again.height && header.fault == again.fault &&
                  header.orientation == again.orientation && header.format == again.format,
              "two header reads of the same bytes differ");
        const bool complete = loader->IsComplete(whole);
        Check(whole.given <= most, "a completeness check takes far more than the file holds");
        CountingSource check(data, size);
        Check(loader->IsComplete(check) == complete, "two completeness checks of the same bytes differ");
        if (!header.Usable())
            continue;
        // A loader is asked of the files it recognises; of another's, it
        // may name that one. HEIF and AVIF share their container: what the
        // primary picture is coded in decides, whatever the brands say.
        const bool recognised = loader->Recognises(data, std::min(size, kRecogniseBytes));
        Check(!recognised || header.format == loader->Format() ||
                  (HeifFamily(header.format) && HeifFamily(loader->Format())),
              "a loader's header names another format");
        Check(header.width > 0 && header.height > 0, "usable header without a size");
        Check(header.orientation >= 1 && header.orientation <= 8, "an orientation out of range");
        if (!recognised || header.fault != HeaderFault::None || !WithinBudget(header, small) || !complete)
            continue;
        if (!written) {
            QFile file(QString::fromStdString(ScratchFile()));
            written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                      file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) ==
                          static_cast<qint64>(size);
            Check(written, "the scratch file cannot be written");
        }
        const QSize natural = UprightSize(header);
        for (const QSize want : {QSize(), QSize(std::max(1, natural.width() / 3), std::max(1, natural.height() / 3))}) {
            const QImage one = DecodeFromFile(*loader, header, want, small);
            const QImage two = DecodeFromFile(*loader, header, want, small);
            Check(one.isNull() == two.isNull(), "one decode gave a picture, the other none");
            if (one.isNull())
                continue;
            Check(one.size() == loader->DecodedSize(header, want), "a decode of another size than promised");
            Check(one.convertToFormat(QImage::Format_ARGB32) == two.convertToFormat(QImage::Format_ARGB32),
                  "two decodes of the same bytes differ");
        }
    }
    if (written)
        std::remove(ScratchFile().c_str());
}

}  // namespace

// The toolkit's decoders say what they find wrong with each input: a
// fuzzer's inputs are all wrong, and the run's log is kept for its own
// findings.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CheckLoaders(data, size);
    MemoryByteSource source(data, size);
    if (IsPngSignature(data, size)) {
        PngDecoderStream png(source, PictureBudget{});
        std::vector<std::uint8_t> chunk(1000);
        std::size_t given = 0;
        while (const std::size_t n = png.Read(chunk.data(), chunk.size()))
            given += n;
        Check(given <= size, "the PNG stream gives more than the file holds");
        return 0;
    }
    const PictureHeader header = ReadPictureHeader(source);
    if (!header.Usable())
        return 0;
    Check(header.width > 0 && header.height > 0, "usable header without a size");
    Check(header.scans >= 1, "usable header without a scan");
    if (header.format == PictureFormat::Jpeg && !header.wholePictureBuffered)
        Check(header.decoderBytes == 0, "a one-scan JPEG promises coefficient memory");
    if (header.format == PictureFormat::Jpeg)
        CheckJpegStream(source, size, header.decoderReadBytes);
    if (header.format != PictureFormat::Bmp)
        return 0;

    PictureBudget small;
    small.pixels = 1 << 20;
    small.bytes = 16u << 20;
    if (!WithinBudget(header, small))
        return 0;
    BmpLayout layout;
    Check(ReadBmpLayout(source, layout), "a usable BMP header has no layout");
    Check(layout.width == header.width && layout.height == header.height, "layout and header disagree");
    const auto pixels = static_cast<std::size_t>(layout.width * layout.height);
    std::vector<std::uint32_t> first(pixels, 0), second(pixels, 0x12345678u);
    DecodeBmp(source, layout, first.data());
    DecodeBmp(source, layout, second.data());
    for (std::size_t i = 0; i < pixels; ++i)
        Check((first[i] >> 24) == 0xFF, "a pixel left undefined");
    Check(first == second, "two decodes of the same bytes differ");
    // Shrunk as it is read: at its own size the same picture, and at a
    // smaller one every pixel defined.
    std::vector<std::uint32_t> same(pixels, 0);
    DecodeBmpShrunk(source, layout, layout.width, layout.height, same.data());
    Check(same == first, "the picture shrunk to its own size differs from the picture");
    const std::int64_t w = (layout.width + 2) / 3, h = (layout.height + 1) / 2;
    std::vector<std::uint32_t> shrunk(static_cast<std::size_t>(w * h), 0);
    DecodeBmpShrunk(source, layout, w, h, shrunk.data());
    for (const std::uint32_t p : shrunk)
        Check((p >> 24) == 0xFF, "a shrunk pixel left undefined");
    return 0;
}
