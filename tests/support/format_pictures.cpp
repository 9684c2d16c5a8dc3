#include "format_pictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cmath>
#include <libheif/heif.h>
#include <memory>

#include "photo_fixture.h"

namespace marlowen::formatpictures {

QImage PhotoScene(int w, int h, std::uint32_t seed) { return phototest::UprightScene(w, h, seed); }

QImage PhotoSceneWithAlpha(int w, int h, std::uint32_t seed)
{
    QImage img = PhotoScene(w, h, seed).convertToFormat(QImage::Format_ARGB32);
    const int marker = std::max(2, std::min(w, h) / 12);
    const double holeX = w * 0.75, holeY = h * 0.75, holeR = std::min(w, h) / 10.0;
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // Opaque across the middle half, fading to nothing at the sides.
            const double fromCentre = std::abs(x + 0.5 - w / 2.0) / (w / 2.0);
            int alpha = fromCentre <= 0.5 ? 255 : static_cast<int>(std::lround(255 * (1 - fromCentre) * 2));
            if (std::hypot(x + 0.5 - holeX, y + 0.5 - holeY) < holeR)
                alpha = 0;
            if (x < marker && y < marker)
                alpha = 255;
            line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), std::clamp(alpha, 0, 255));
        }
    }
    return img;
}

QImage StoredFor(const QImage& upright, int orientation) { return phototest::StoredFor(upright, orientation); }

namespace {

std::string Missing(const char* tool, const char* package)
{
    return std::string(tool) + " is missing: install the Debian package " + package;
}

// Runs a tool to its end; "" when it succeeded, else what went wrong.
std::string Run(const char* tool, const char* package, const QStringList& args)
{
    const QString exe = QStandardPaths::findExecutable(QString::fromLatin1(tool));
    if (exe.isEmpty())
        return Missing(tool, package);
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(exe, args);
    if (!process.waitForStarted(60000))
        return std::string(tool) + " could not be started";
    if (!process.waitForFinished(600000)) {
        process.kill();
        process.waitForFinished();
        return std::string(tool) + " did not finish";
    }
    const std::string output = process.readAll().left(2000).toStdString();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::string(tool) + " " + args.join(' ').toStdString() + " failed: " + output;
    return {};
}

std::string Written(const std::string& path)
{
    return QFileInfo(QString::fromStdString(path)).size() > 0 ? std::string() : "nothing was written to " + path;
}

// A scratch file beside `path` that goes away with the object.
struct Scratch {
    QTemporaryDir dir;
    QString Path(const char* name) const { return QDir(dir.path()).filePath(QString::fromLatin1(name)); }
};

// A PNG for the tools to read: 8 bits a channel, alpha only when the
// picture has it, written quickly.
std::string WriteToolInput(const QString& path, const QImage& image)
{
    QImageWriter writer(path, "png");
    writer.setCompression(1);
    const QImage pixels = image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_ARGB32)
                                                  : image.convertToFormat(QImage::Format_RGB32);
    if (!writer.write(pixels))
        return "could not write " + path.toStdString() + ": " + writer.errorString().toStdString();
    return {};
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The EXIF block after "Exif\0\0": a big-endian TIFF header and one
// directory holding the orientation.
QByteArray ExifTiff(int orientation)
{
    const QByteArray segment = phototest::ExifOrientationSegment(orientation);
    return segment.mid(4 + 6);  // marker and length, "Exif\0\0"
}

std::string HeifError(const char* what, const heif_error& error)
{
    return std::string("libheif could not ") + what + ": " + (error.message ? error.message : "");
}

void PutBig32(QByteArray& out, std::uint32_t v);

// A HEIC whose container turns its stored pixels by `options.orientation`
// (irot and imir), with the same orientation in its EXIF, as phones write
// them. heif-enc cannot write those boxes, so libheif's encoder does.
std::string WriteTurnedHeic(const std::string& path, const QImage& upright, const HeifOptions& options)
{
    const QImage stored = StoredFor(upright, options.orientation).convertToFormat(QImage::Format_RGB32);
    std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(), heif_context_free);
    heif_encoder* rawEncoder = nullptr;
    heif_error error = heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &rawEncoder);
    if (error.code != heif_error_Ok)
        return HeifError("find a HEVC encoder (install libheif1's x265 plugin)", error);
    std::unique_ptr<heif_encoder, decltype(&heif_encoder_release)> encoder(rawEncoder, heif_encoder_release);
    std::unique_ptr<heif_color_profile_nclx, decltype(&heif_nclx_color_profile_free)> nclx(
        heif_nclx_color_profile_alloc(), heif_nclx_color_profile_free);
    if (options.lossless) {
        heif_encoder_set_lossless(encoder.get(), 1);
        heif_encoder_set_parameter_string(encoder.get(), "chroma", "444");
        nclx->matrix_coefficients = heif_matrix_coefficients_RGB_GBR;
        nclx->full_range_flag = 1;
    } else {
        heif_encoder_set_lossy_quality(encoder.get(), options.quality);
    }

    heif_image* rawImage = nullptr;
    error = heif_image_create(stored.width(), stored.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                              &rawImage);
    if (error.code != heif_error_Ok)
        return HeifError("make a picture", error);
    std::unique_ptr<heif_image, decltype(&heif_image_release)> image(rawImage, heif_image_release);
    error = heif_image_add_plane(image.get(), heif_channel_interleaved, stored.width(), stored.height(), 8);
    if (error.code != heif_error_Ok)
        return HeifError("add a plane", error);
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    for (int y = 0; y < stored.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(stored.constScanLine(y));
        std::uint8_t* out = plane + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < stored.width(); ++x) {
            *out++ = static_cast<std::uint8_t>(qRed(line[x]));
            *out++ = static_cast<std::uint8_t>(qGreen(line[x]));
            *out++ = static_cast<std::uint8_t>(qBlue(line[x]));
        }
    }

    std::unique_ptr<heif_encoding_options, decltype(&heif_encoding_options_free)> encoding(
        heif_encoding_options_alloc(), heif_encoding_options_free);
    encoding->image_orientation = static_cast<heif_orientation>(options.orientation);
    if (options.lossless)
        encoding->output_nclx_profile = nclx.get();
    heif_image_handle* rawHandle = nullptr;
    error = heif_context_encode_image(context.get(), image.get(), encoder.get(), encoding.get(), &rawHandle);
    if (error.code != heif_error_Ok)
        return HeifError("encode", error);
    std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle(rawHandle,
                                                                                   heif_image_handle_release);
    const QByteArray exif = ExifTiff(options.orientation);
    error = heif_context_add_exif_metadata(context.get(), handle.get(), exif.constData(), static_cast<int>(exif.size()));
    if (error.code != heif_error_Ok)
        return HeifError("add EXIF", error);
    error = heif_context_write_to_file(context.get(), path.c_str());
    if (error.code != heif_error_Ok)
        return HeifError("write the file", error);
    // libheif 1.15 gives the picture of a quarter turn the size it has
    // upright; phones give the size it is stored at, as the format asks.
    if (options.orientation >= 5) {
        QFile file(Q(path));
        if (!file.open(QIODevice::ReadWrite))
            return "could not open " + path + " again";
        QByteArray bytes = file.readAll();
        const qsizetype at = bytes.indexOf("ispe");
        if (at < 4 || bytes.indexOf("ispe", at + 4) >= 0 || at + 16 > bytes.size())
            return "libheif wrote other than one ispe in " + path;
        QByteArray size;
        PutBig32(size, static_cast<std::uint32_t>(stored.width()));
        PutBig32(size, static_cast<std::uint32_t>(stored.height()));
        bytes.replace(at + 8, 8, size);
        if (!file.seek(0) || file.write(bytes) != bytes.size())
            return "could not write " + path + " again";
    }
    return Written(path);
}

QStringList HeifQuality(int quality, bool lossless)
{
    if (lossless)
        return {"-L", "-p", "chroma=444", "--matrix_coefficients=0"};
    return {"-q", QString::number(quality)};
}

// The CRC-32 of PNG chunks and of zlib.
std::uint32_t Crc32(const QByteArray& bytes)
{
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (char ch : bytes)
        c = table[(c ^ static_cast<std::uint8_t>(ch)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void PutBig32(QByteArray& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((v >> shift) & 0xFF);
}

void PutLittle(QByteArray& out, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

QByteArray PngChunk(const char* type, const QByteArray& data)
{
    QByteArray chunk;
    PutBig32(chunk, static_cast<std::uint32_t>(data.size()));
    const QByteArray body = QByteArray(type, 4) + data;
    chunk += body;
    PutBig32(chunk, Crc32(body));
    return chunk;
}

}  // namespace

std::string WriteJpeg(const std::string& path, const QImage& upright, int orientation, int quality)
{
    const QImage stored = StoredFor(upright.convertToFormat(QImage::Format_RGB32), std::max(1, orientation));
    if (!phototest::WriteBytes(path, phototest::Jpeg(stored, orientation, quality)))
        return "could not write " + path;
    return Written(path);
}

std::string WritePng(const std::string& path, const QImage& image, PngKind kind)
{
    if (kind == PngKind::Truecolour) {
        QImageWriter writer(Q(path), "png");
        const QImage pixels = image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_ARGB32)
                                                      : image.convertToFormat(QImage::Format_RGB32);
        if (!writer.write(pixels))
            return "could not write " + path + ": " + writer.errorString().toStdString();
        return Written(path);
    }
    Scratch scratch;
    const QString input = scratch.Path("in.png");
    if (std::string e = WriteToolInput(input, image); !e.empty())
        return e;
    QStringList args{input};
    switch (kind) {
    case PngKind::Palette: args << "-dither" << "None" << "PNG8:" + Q(path); break;
    case PngKind::Deep: args << "-depth" << "16" << (image.hasAlphaChannel() ? "PNG64:" : "PNG48:") + Q(path); break;
    default: args << "-interlace" << "PNG" << "PNG:" + Q(path); break;
    }
    if (std::string e = Run("convert", "imagemagick", args); !e.empty())
        return e;
    return Written(path);
}

std::string WriteWebp(const std::string& path, const QImage& image, WebpKind kind, int quality)
{
    Scratch scratch;
    const QString input = scratch.Path("in.png");
    if (std::string e = WriteToolInput(input, image); !e.empty())
        return e;
    QStringList args{"-quiet", "-mt"};
    if (kind == WebpKind::Lossless)
        args << "-lossless" << "-exact";
    else
        args << "-q" << QString::number(quality);
    args << input << "-o" << Q(path);
    if (std::string e = Run("cwebp", "webp", args); !e.empty())
        return e;
    return Written(path);
}

std::string WriteAnimatedWebp(const std::string& path, const std::vector<QImage>& frames)
{
    Scratch scratch;
    QStringList args{"-d", "100", "-lossless"};
    for (size_t i = 0; i < frames.size(); ++i) {
        const QString input = scratch.Path(("frame" + std::to_string(i) + ".png").c_str());
        if (std::string e = WriteToolInput(input, frames[i]); !e.empty())
            return e;
        args << input;
    }
    args << "-o" << Q(path);
    if (std::string e = Run("img2webp", "webp", args); !e.empty())
        return e;
    return Written(path);
}

std::string WriteHeic(const std::string& path, const QImage& upright, const HeifOptions& options)
{
    if (options.orientation < 1 || options.orientation > 8)
        return "no such orientation: " + std::to_string(options.orientation);
    if (options.orientation != 1 && options.turn == HeifTurn::Container)
        return WriteTurnedHeic(path, upright, options);
    if (QStandardPaths::findExecutable("heif-enc").isEmpty())
        return Missing("heif-enc", "libheif-examples");
    Scratch scratch;
    QString input;
    if (options.orientation == 1) {
        input = scratch.Path("in.png");
        if (std::string e = WriteToolInput(input, upright.convertToFormat(QImage::Format_RGB32)); !e.empty())
            return e;
    } else {
        // heif-enc keeps a JPEG's EXIF, orientation and all, and stores its
        // pixels as they are.
        input = scratch.Path("in.jpg");
        if (std::string e = WriteJpeg(input.toStdString(), upright, options.orientation, 100); !e.empty())
            return e;
    }
    QStringList args = HeifQuality(options.quality, options.lossless);
    args << input << "-o" << Q(path);
    if (std::string e = Run("heif-enc", "libheif-examples", args); !e.empty())
        return e;
    return Written(path);
}

std::string WriteHeicSeveral(const std::string& path, const std::vector<QImage>& pictures, int quality)
{
    Scratch scratch;
    QStringList args = HeifQuality(quality, false);
    for (size_t i = 0; i < pictures.size(); ++i) {
        const QString input = scratch.Path(("picture" + std::to_string(i) + ".png").c_str());
        if (std::string e = WriteToolInput(input, pictures[i].convertToFormat(QImage::Format_RGB32)); !e.empty())
            return e;
        args << input;
    }
    args << "-o" << Q(path);
    if (std::string e = Run("heif-enc", "libheif-examples", args); !e.empty())
        return e;
    return Written(path);
}

std::string WriteAvif(const std::string& path, const QImage& image, int quality)
{
    Scratch scratch;
    const QString input = scratch.Path("in.png");
    if (std::string e = WriteToolInput(input, image); !e.empty())
        return e;
    QStringList args{"-A"};
    args << HeifQuality(quality, false) << input << "-o" << Q(path);
    if (std::string e = Run("heif-enc", "libheif-examples", args); !e.empty())
        return e;
    return Written(path);
}

QImage ReferenceDecode(const std::string& path, std::string* error)
{
    std::string why;
    const QString suffix = QFileInfo(Q(path)).suffix().toLower();
    Scratch scratch;
    QString readable = Q(path);
    if (suffix == "webp") {
        // dwebp decodes still pictures only: an animation's first frame is
        // taken out of it first.
        QString still = Q(path);
        QFile file(still);
        if (file.open(QIODevice::ReadOnly) && file.read(64).contains("ANIM")) {
            still = scratch.Path("first.webp");
            why = Run("webpmux", "webp", {"-get", "frame", "1", Q(path), "-o", still});
        }
        readable = scratch.Path("out.png");
        if (why.empty())
            why = Run("dwebp", "webp", {"-quiet", still, "-o", readable});
    } else if (suffix == "heic" || suffix == "heif" || suffix == "avif") {
        readable = scratch.Path("out.png");
        why = Run("heif-convert", "libheif-examples", {"--quiet", Q(path), readable});
        // A file of several pictures gives out-1.png, out-2.png...: the
        // first is the primary one in the files made here.
        if (why.empty() && !QFile::exists(readable))
            readable = scratch.Path("out-1.png");
    }
    QImage image;
    if (why.empty()) {
        QImageReader reader(readable);
        reader.setAutoTransform(true);
        reader.setAllocationLimit(0);
        image = reader.read();
        if (image.isNull())
            why = "could not read " + readable.toStdString() + ": " + reader.errorString().toStdString();
    }
    if (error)
        *error = why;
    return image.isNull() ? QImage() : image.convertToFormat(QImage::Format_ARGB32);
}

QByteArray PngPromising(int w, int h)
{
    QByteArray ihdr;
    PutBig32(ihdr, static_cast<std::uint32_t>(w));
    PutBig32(ihdr, static_cast<std::uint32_t>(h));
    ihdr += QByteArray("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, deflate, no interlace
    // The start of a zlib stream: its header and one stored block's start.
    const QByteArray idat("\x78\x01\x00\x10\x00\xEF\xFF", 7);
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + PngChunk("IHDR", ihdr) + PngChunk("IDAT", idat);
}

QByteArray WebpPromising(int w, int h, std::string* error)
{
    // A real 16 x 16 lossy frame, from cwebp.
    Scratch scratch;
    const std::string small = scratch.Path("small.webp").toStdString();
    std::string why = WriteWebp(small, PhotoScene(16, 16), WebpKind::Lossy, 50);
    QByteArray frame;
    if (why.empty()) {
        QFile f(Q(small));
        const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        const qsizetype at = bytes.indexOf("VP8 ");
        if (at == 12)
            frame = bytes.mid(at);  // the chunk, header and all, to the end
        else
            why = "cwebp wrote no plain lossy frame";
    }
    if (error)
        *error = why;
    if (!why.empty())
        return {};
    QByteArray vp8x("VP8X", 4);
    PutLittle(vp8x, 10, 4);
    vp8x += QByteArray("\x02\x00\x00\x00", 4);  // an animation
    PutLittle(vp8x, static_cast<std::uint32_t>(w - 1), 3);
    PutLittle(vp8x, static_cast<std::uint32_t>(h - 1), 3);
    QByteArray anim("ANIM", 4);
    PutLittle(anim, 6, 4);
    anim += QByteArray(6, '\0');  // a clear background, looping for ever
    QByteArray anmf("ANMF", 4);
    PutLittle(anmf, static_cast<std::uint32_t>(16 + frame.size()), 4);
    PutLittle(anmf, 0, 3);  // at the top left
    PutLittle(anmf, 0, 3);
    PutLittle(anmf, 15, 3);  // 16 x 16
    PutLittle(anmf, 15, 3);
    PutLittle(anmf, 100, 3);  // 100 ms
    anmf += '\0';
    anmf += frame;
    const QByteArray body = QByteArray("WEBP", 4) + vp8x + anim + anmf;
    QByteArray riff("RIFF", 4);
    PutLittle(riff, static_cast<std::uint32_t>(body.size()), 4);
    return riff + body;
}

QByteArray HeifPromising(int w, int h, bool avif, std::string* error)
{
    Scratch scratch;
    const std::string path = scratch.Path(avif ? "small.avif" : "small.heic").toStdString();
    std::string why = avif ? WriteAvif(path, PhotoScene(64, 48), 50) : WriteHeic(path, PhotoScene(64, 48), {50});
    QByteArray bytes;
    if (why.empty()) {
        QFile f(Q(path));
        if (f.open(QIODevice::ReadOnly))
            bytes = f.readAll();
        // Every stored size the file gives: the primary picture's, and any
        // alpha plane's.
        int found = 0;
        for (qsizetype at = bytes.indexOf("ispe"); at >= 4; at = bytes.indexOf("ispe", at + 4)) {
            if (at + 4 + 4 + 8 > bytes.size())
                break;
            QByteArray size;
            PutBig32(size, static_cast<std::uint32_t>(w));
            PutBig32(size, static_cast<std::uint32_t>(h));
            bytes.replace(at + 8, 8, size);
            ++found;
        }
        if (found == 0) {
            why = "heif-enc wrote no ispe";
            bytes.clear();
        }
    }
    if (error)
        *error = why;
    return bytes;
}

std::string UprightSceneFault(const QImage& picture)
{
    if (picture.isNull())
        return "no picture";
    auto near = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) <= 40 && std::abs(qGreen(a) - qGreen(b)) <= 40 &&
               std::abs(qBlue(a) - qBlue(b)) <= 40;
    };
    auto isSky = [](QRgb c) { return qBlue(c) > 170 && qBlue(c) > qRed(c) + 60; };
    auto isEarth = [](QRgb c) { return qRed(c) > qBlue(c) + 40 && qGreen(c) > qBlue(c); };
    auto hex = [](QRgb c) { return QString::number(c, 16).toStdString(); };
    const QRgb marker = qRgb(220, 30, 30);
    const int w = picture.width(), h = picture.height();
    const int inset = std::max(1, std::min(w, h) / 60);
    const QRgb topLeft = picture.pixel(inset, inset), topRight = picture.pixel(w - 1 - inset, inset);
    const QRgb top = picture.pixel(w / 2, h / 10), bottom = picture.pixel(w / 2, h - 1 - h / 10);
    std::string fault;
    if (!near(topLeft, marker))
        fault += "no marker top left (" + hex(topLeft) + "); ";
    if (near(topRight, marker))
        fault += "the marker top right; ";
    if (!isSky(top))
        fault += "no sky at the top (" + hex(top) + "); ";
    if (!isEarth(bottom))
        fault += "no earth at the bottom (" + hex(bottom) + "); ";
    return fault;
}

QImage AreaAverage(const QImage& src, int w, int h)
{
    const QImage in = src.convertToFormat(QImage::Format_RGB32);
    const int bx = in.width() / w, by = in.height() / h;
    QImage out(w, h, QImage::Format_RGB32);
    std::vector<long> sums(static_cast<size_t>(w) * 3);
    const long n = static_cast<long>(bx) * by;
    for (int y = 0; y < h; ++y) {
        std::fill(sums.begin(), sums.end(), 0);
        for (int yy = y * by; yy < (y + 1) * by; ++yy) {
            const auto* line = reinterpret_cast<const QRgb*>(in.constScanLine(yy));
            for (int xx = 0; xx < w * bx; ++xx) {
                long* s = &sums[static_cast<size_t>(xx / bx) * 3];
                s[0] += qRed(line[xx]);
                s[1] += qGreen(line[xx]);
                s[2] += qBlue(line[xx]);
            }
        }
        auto* outLine = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const long* s = &sums[static_cast<size_t>(x) * 3];
            outLine[x] = qRgb(static_cast<int>((s[0] + n / 2) / n), static_cast<int>((s[1] + n / 2) / n),
                              static_cast<int>((s[2] + n / 2) / n));
        }
    }
    return out;
}

QImage Flatten(const QImage& image, QRgb background)
{
    QImage out(image.size(), QImage::Format_RGB32);
    out.fill(background);
    QPainter painter(&out);
    painter.drawImage(0, 0, image);
    painter.end();
    return out;
}

double Psnr(const QImage& a, const QImage& b) { return phototest::Psnr(a, b); }

}  // namespace marlowen::formatpictures
