#include "pages/thumbnails.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "formats/format_loader.h"
#include "formats/picture_header.h"
#include "formats/picture_loader.h"

namespace marlowen {

namespace {

// Everything in a thumbnail's file beside its pixels: the standard's keys
// take a few hundred bytes, a colour profile a few kilobytes.
constexpr qint64 kMetadataLimit = 64 * 1024;
// The stored or compressed bytes of one key's value, and its text: a long
// path, percent-encoded, fits.
constexpr qsizetype kValueLimit = 16 * 1024;
constexpr int kChunkLimit = 16384;

// The keys a thumbnail is checked by; no other text is read.
constexpr std::string_view kKeys[] = {"Thumb::URI", "Thumb::MTime", "Thumb::Size", "Thumb::Image::Width",
                                      "Thumb::Image::Height"};

// Bytes a URI path holds as they are (RFC 3986: unreserved characters,
// sub-delimiters, ":" and "@", and "/" between segments).
bool KeptInUriPath(unsigned char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    constexpr std::string_view kept = "-._~!$&'()*+,;=:@/";
    return kept.find(static_cast<char>(c)) != std::string_view::npos;
}

// The file as its thumbnails must describe it.
struct Original {
    std::string uri;
    qint64 modified = -1;  // whole seconds since the epoch
    qint64 bytes = -1;
};

std::optional<Original> OriginalOf(const std::string& path)
{
    const QFileInfo info(QString::fromStdString(path));
    if (path.empty() || !info.isFile())
        return std::nullopt;
    const QDateTime modified = info.lastModified();
    Original o{ThumbnailUri(path), modified.isValid() ? modified.toSecsSinceEpoch() : -1, info.size()};
    if (o.uri.empty() || o.modified < 0)
        return std::nullopt;
    return o;
}

class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& o) noexcept
    {
        std::swap(fd_, o.fd_);
        return *this;
    }
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// The folder `name` in `parent` when the user may trust what it holds: a
// real folder (a link is not followed), the user's own, and writable by
// nobody else, so that no other user can plant a thumbnail in it or swap
// it for another folder. Made first (mode 0700) when `make` and missing.
Descriptor OpenOwnFolder(int parent, const char* name, bool make)
{
    if (parent < 0)
        return {};
    if (make)
        ::mkdirat(parent, name, 0700);
    Descriptor folder(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!folder || ::fstat(folder.get(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return {};
    return folder;
}

// Creates the folder and those above it that are missing, each readable by
// its owner alone.
bool MakeFolder(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return true;
    const QString parent = info.absolutePath();
    if (parent == info.absoluteFilePath() || !MakeFolder(parent))
        return false;
    return QDir().mkdir(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) || QFileInfo(path).isDir();
}

// The folder of the thumbnail folders (`root`, ending in "thumbnails"),
// checked as OpenOwnFolder checks it. The folders above it are the cache
// home's and are taken as they are, links and all; when `make`, the missing
// ones are made.
Descriptor OpenRoot(const std::string& root, bool make)
{
    const std::size_t slash = root.rfind('/');
    if (root.empty() || slash == std::string::npos || slash + 1 == root.size())
        return {};
    const std::string parent = slash == 0 ? std::string("/") : root.substr(0, slash);
    if (make && !MakeFolder(QString::fromStdString(parent)))
        return {};
    const Descriptor home(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return OpenOwnFolder(home.get(), root.c_str() + slash + 1, make);
}

// Whether the text of a thumbnail says it is of this file as it is now.
bool DescribesOriginal(const std::map<std::string, std::string, std::less<>>& keys, const Original& o, QSize natural)
{
    const auto text = [&keys](std::string_view key) -> std::string_view {
        const auto it = keys.find(key);
        return it == keys.end() ? std::string_view() : std::string_view(it->second);
    };
    const auto number = [](std::string_view s, qint64& v) {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
            s.remove_prefix(1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
            s.remove_suffix(1);
        const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        return !s.empty() && ec == std::errc() && end == s.data() + s.size();
    };
    if (text("Thumb::URI") != o.uri)
        return false;
    qint64 value = 0;
    if (!number(text("Thumb::MTime"), value) || value != o.modified)
        return false;
    if (keys.count("Thumb::Size") && (!number(text("Thumb::Size"), value) || value != o.bytes))
        return false;
    // The original's size, when given: some programs give a photograph's
    // stored size, before its EXIF orientation turns it upright.
    if (keys.count("Thumb::Image::Width") || keys.count("Thumb::Image::Height")) {
        qint64 w = 0, h = 0;
        if (!number(text("Thumb::Image::Width"), w) || !number(text("Thumb::Image::Height"), h))
            return false;
        const QSize said(static_cast<int>(std::clamp<qint64>(w, 0, INT32_MAX)),
                         static_cast<int>(std::clamp<qint64>(h, 0, INT32_MAX)));
        if (said != natural && said != natural.transposed())
            return false;
    }
    return true;
}

// Whether a thumbnail of `size` may stand for a picture of `natural` size
// in a folder of `folderSize`: no larger than the folder holds, never
// enlarged, and of the picture's shape give or take a pixel of rounding.
bool HonestSize(QSize size, QSize natural, int folderSize)
{
    if (size.isEmpty() || std::max(size.width(), size.height()) > folderSize || size.width() > natural.width() ||
        size.height() > natural.height())
        return false;
    const std::int64_t skew = std::int64_t{size.width()} * natural.height() - std::int64_t{size.height()} * natural.width();
    return std::abs(skew) <= std::max(natural.width(), natural.height());
}

bool Covers(QSize size, QSize natural, QSize cover)
{
    return !cover.isValid() || size == natural || (size.width() >= cover.width() && size.height() >= cover.height());
}

bool FullyOpaque(const QImage& img)
{
    if (!img.hasAlphaChannel())
        return true;
    const QImage argb = img.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(line[x]) != 255)
                return false;
    }
    return true;
}

std::uint32_t BigEndian32(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
}

// A zlib stream of a compressed text, inflated; nullopt when it is not one
// or holds more than a key's value may.
std::optional<std::string> Inflated(QByteArrayView z)
{
    if (z.isEmpty() || z.size() > kValueLimit)
        return std::nullopt;
    // The length the inflated text is expected to have, first, as Qt's
    // inflate takes it; more than that is refused below.
    QByteArray framed(4, '\0');
    framed[0] = static_cast<char>((kValueLimit >> 24) & 0xFF);
    framed[1] = static_cast<char>((kValueLimit >> 16) & 0xFF);
    framed[2] = static_cast<char>((kValueLimit >> 8) & 0xFF);
    framed[3] = static_cast<char>(kValueLimit & 0xFF);
    framed += z;
    const QByteArray text = qUncompress(framed);
    if (text.isEmpty() || text.size() > kValueLimit)
        return std::nullopt;
    return text.toStdString();
}

using Keys = std::map<std::string, std::string, std::less<>>;

// Takes the value of a tEXt, zTXt or iTXt chunk when its keyword is one of
// kKeys. False when the chunk is damaged, its value too long, or its key
// given twice: such a thumbnail says nothing for sure.
bool TakeText(std::string_view type, QByteArrayView body, Keys& keys)
{
    const qsizetype nul = body.indexOf('\0');
    if (nul <= 0 || nul > 79)
        return false;
    const std::string_view keyword(body.data(), static_cast<std::size_t>(nul));
    if (std::find(std::begin(kKeys), std::end(kKeys), keyword) == std::end(kKeys))
        return true;
    if (keys.count(keyword))
        return false;
    QByteArrayView rest = body.sliced(nul + 1);
    std::optional<std::string> value;
    if (type == "tEXt") {
        if (rest.size() <= kValueLimit)
            value = std::string(rest.data(), static_cast<std::size_t>(rest.size()));
    } else if (type == "zTXt") {
        if (!rest.isEmpty() && rest[0] == '\0')
            value = Inflated(rest.sliced(1));
    } else {
        // iTXt: compression flag and method, language tag, translated
        // keyword, then the UTF-8 text.
        if (rest.size() < 2)
            return false;
        const bool compressed = rest[0] != '\0';
        if (compressed && rest[1] != '\0')
            return false;
        rest = rest.sliced(2);
        for (int skip = 0; skip < 2; ++skip) {
            const qsizetype end = rest.indexOf('\0');
            if (end < 0)
                return false;
            rest = rest.sliced(end + 1);
        }
        if (compressed)
            value = Inflated(rest);
        else if (rest.size() <= kValueLimit)
            value = std::string(rest.data(), static_cast<std::size_t>(rest.size()));
    }
    if (!value)
        return false;
    keys.emplace(std::string(keyword), std::move(*value));
    return true;
}

// What a thumbnail's file holds, read chunk by chunk without decoding it.
struct PngChunks {
    QSize size;
    Keys keys;          // only those of kKeys
    QByteArray pixels;  // a PNG of the chunks its pixels need, and no other
};

// Walks a PNG file. Reads the text of kKeys alone, and no more than
// kMetadataLimit of anything beside the pixels; the pixels may take what
// a PNG of their size can (`sizeOk` decides on the size first). False when
// the file is not a whole PNG or goes over a bound.
bool ReadChunks(QIODevice& file, const std::function<bool(QSize)>& sizeOk, PngChunks& png)
{
    static constexpr char kSignature[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1A', '\n'};
    char signature[8];
    if (file.read(signature, 8) != 8 || std::memcmp(signature, kSignature, 8) != 0)
        return false;
    png.pixels = QByteArray(kSignature, 8);
    qint64 metadata = 0, pixelLimit = 0;
    for (int chunk = 0; chunk < kChunkLimit; ++chunk) {
        char head[8];
        if (file.read(head, 8) != 8)
            return false;
        const std::uint32_t length = BigEndian32(head);
        const std::string_view type(head + 4, 4);
        if (length > 0x7FFFFFFFu || (chunk == 0) != (type == "IHDR"))
            return false;
        if (type == "IHDR" || type == "PLTE" || type == "tRNS" || type == "IDAT" || type == "IEND") {
            if (chunk > 0 && png.pixels.size() + 12 + qint64{length} > pixelLimit)
                return false;
            const QByteArray body = file.read(qint64{length} + 4);  // with its CRC
            if (body.size() != qint64{length} + 4)
                return false;
            if (type == "IHDR") {
                if (length != 13)
                    return false;
                const std::uint32_t w = BigEndian32(body.constData()), h = BigEndian32(body.constData() + 4);
                if (w == 0 || h == 0 || w > 65535 || h > 65535)
                    return false;
                png.size = QSize(static_cast<int>(w), static_cast<int>(h));
                if (!sizeOk(png.size))
                    return false;
                // Sixteen-bit RGBA, a filter byte a row, and what deflate adds
                // to stored blocks, with room for a palette.
                pixelLimit = (8 * qint64{w} + 1) * h * 101 / 100 + 64 * 1024;
            }
            png.pixels.append(head, 8).append(body);
            if (type == "IEND")
                return true;
            continue;
        }
        metadata += 12 + qint64{length};
        // An unknown critical chunk: no decoder could show the pixels.
        if (metadata > kMetadataLimit || !(type[0] & 0x20))
            return false;
        if (type == "tEXt" || type == "zTXt" || type == "iTXt") {
            const QByteArray body = file.read(qint64{length} + 4);
            if (body.size() != qint64{length} + 4 || !TakeText(type, QByteArrayView(body).first(length), png.keys))
                return false;
        } else if (!file.seek(file.pos() + length + 4)) {
            return false;
        }
    }
    return false;
}

// Opens the thumbnail `name` of the folder, a regular file (a link is not
// followed, a pipe never blocks).
bool OpenThumbnailFile(int folder, const std::string& name, QFile& file)
{
    Descriptor fd(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (!file.open(fd.get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return false;
    fd.release();
    return true;
}

// The thumbnail `name` in `folder` when it is a valid one of the original
// and covers `cover` (any size when `cover` is invalid); else null.
QImage ReadValid(int folder, const std::string& name, const Original& o, QSize natural, int folderSize, QSize cover)
{
    QFile file;
    if (folder < 0 || !OpenThumbnailFile(folder, name, file))
        return {};
    PngChunks png;
    const auto sizeOk = [&](QSize size) { return HonestSize(size, natural, folderSize) && Covers(size, natural, cover); };
    if (!ReadChunks(file, sizeOk, png) || !DescribesOriginal(png.keys, o, natural))
        return {};
    // The pixels alone: the decoder never sees the text.
    QBuffer buffer(&png.pixels);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    reader.setDecideFormatFromContent(false);
    // Thumbnails are stored upright; an orientation tag in one is not ours
    // to follow.
    reader.setAutoTransform(false);
    const QImage img = reader.read();
    if (img.isNull() || img.size() != png.size || !FullyOpaque(img))
        return {};
    return img.convertToFormat(QImage::Format_RGB32);
}

bool Under(const QString& path, const QString& folder)
{
    return !folder.isEmpty() && path.startsWith(folder + '/');
}

// Whether the file lies in the thumbnail folders, by its own path or by
// the one its links lead to.
bool InsideThumbnails(const std::string& path, const std::string& root)
{
    const QString rootPath = QDir::cleanPath(QString::fromStdString(root));
    const QFileInfo file(QString::fromStdString(path));
    if (Under(QDir::cleanPath(file.absoluteFilePath()), rootPath))
        return true;
    return Under(file.canonicalFilePath(), QFileInfo(rootPath).canonicalFilePath());
}

bool WriteAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Writes `png` as `name` in `folder`: whole under a name of its own beside
// it first, then renamed over the old one, so that no reader ever finds
// half a file.
void SaveAtomically(int folder, const std::string& name, const QByteArray& png)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        // Not a ".png" name, so that nobody takes it for a thumbnail.
        const std::string part =
            name + "." + QByteArray::number(QRandomGenerator::global()->generate(), 36).toStdString();
        Descriptor fd(::openat(folder, part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd && errno == EEXIST)
            continue;
        if (!fd)
            return;
        const bool written = ::fchmod(fd.get(), 0600) == 0 && WriteAll(fd.get(), png);
        const bool closed = ::close(fd.release()) == 0;
        if (!written || !closed || ::renameat(folder, part.c_str(), folder, name.c_str()) != 0)
            ::unlinkat(folder, part.c_str(), 0);
        return;
    }
}

QByteArray PngOf(const QImage& img)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // zlib's fastest level: five times quicker to write than its default,
    // for files a quarter larger; a thumbnail is written once and read often.
    writer.setQuality(80);
    return writer.write(img) ? bytes : QByteArray();
}

const char* MimeOf(const std::string& path)
{
    const FormatLoader* loader = LoaderOf(ReadPictureHeader(path).format);
    return loader ? loader->MediaType().data() : nullptr;
}

}  // namespace

std::string ThumbnailUri(const std::string& path)
{
    if (path.empty())
        return {};
    std::error_code error;
    std::filesystem::path p(path);
    if (!p.is_absolute()) {
        p = std::filesystem::absolute(p, error);
        if (error)
            return {};
    }
    std::string clean = p.lexically_normal().generic_string();
    if (clean.empty() || clean.front() != '/')
        clean.insert(clean.begin(), '/');
    std::string uri = "file://";
    constexpr char kHex[] = "0123456789ABCDEF";
    for (const char ch : clean) {
        const auto c = static_cast<unsigned char>(ch);
        if (KeptInUriPath(c)) {
            uri += ch;
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri;
}

std::string ThumbnailFileName(const std::string& uri)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(uri), QCryptographicHash::Md5).toHex().toStdString() +
           ".png";
}

std::string ThumbnailsRoot()
{
    const QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (!cache.isEmpty() && QDir::isAbsolutePath(cache))
        return QDir::cleanPath(cache + QStringLiteral("/thumbnails")).toStdString();
    const QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty() || !QDir::isAbsolutePath(home))
        return {};
    return QDir::cleanPath(home + QStringLiteral("/.cache/thumbnails")).toStdString();
}

QSize ThumbnailSize(QSize natural, int folderSize)
{
    const std::int64_t w = natural.width(), h = natural.height();
    if (w <= 0 || h <= 0 || std::max(w, h) <= folderSize)
        return natural;
    // The long side at the folder's size, the other rounded to the nearest
    // pixel.
    if (w >= h)
        return QSize(folderSize, static_cast<int>(std::max<std::int64_t>(1, (h * folderSize + w / 2) / w)));
    return QSize(static_cast<int>(std::max<std::int64_t>(1, (w * folderSize + h / 2) / h)), folderSize);
}

QImage ReadThumbnail(const std::string& path, QSize natural, QSize cover)
{
    if (natural.isEmpty() || cover.isEmpty())
        return {};
    const std::string root = ThumbnailsRoot();
    if (root.empty())
        return {};
    const std::optional<Original> original = OriginalOf(path);
    if (!original)
        return {};
    const Descriptor thumbnails = OpenRoot(root, /*make=*/false);
    if (!thumbnails)
        return {};
    const std::string name = ThumbnailFileName(original->uri);
    for (const ThumbnailFolder& folder : kThumbnailFolders) {
        // A folder whose thumbnails are too small is not looked into.
        if (!Covers(ThumbnailSize(natural, folder.size), natural, cover))
            continue;
        const Descriptor dir = OpenOwnFolder(thumbnails.get(), folder.name, /*make=*/false);
        QImage img = ReadValid(dir.get(), name, *original, natural, folder.size, cover);
        if (!img.isNull())
            return img;
    }
    return {};
}

QSize ThumbnailPlan::Cover() const
{
    return missing.empty() ? QSize() : ThumbnailSize(natural, missing.front().size);
}

ThumbnailPlan PlanThumbnails(const std::string& path, QSize natural)
{
    ThumbnailPlan plan;
    const std::string root = ThumbnailsRoot();
    if (!natural.isValid() || natural.isEmpty() || root.empty() || InsideThumbnails(path, root))
        return plan;
    const std::optional<Original> original = OriginalOf(path);
    if (!original)
        return plan;
    plan.uri = original->uri;
    plan.modified = original->modified;
    plan.bytes = original->bytes;
    plan.natural = natural;
    const bool anySmaller = std::any_of(std::begin(kWrittenThumbnailFolders), std::end(kWrittenThumbnailFolders),
                                        [&](const ThumbnailFolder& f) { return std::max(natural.width(), natural.height()) > f.size; });
    if (!anySmaller)
        return plan;
    const Descriptor thumbnails = OpenRoot(root, /*make=*/true);
    if (!thumbnails)
        return plan;
    const std::string name = ThumbnailFileName(original->uri);
    for (const ThumbnailFolder& folder : kWrittenThumbnailFolders) {
        if (std::max(natural.width(), natural.height()) <= folder.size)
            continue;
        // Nothing is decoded for thumbnails that could not be kept.
        const Descriptor dir = OpenOwnFolder(thumbnails.get(), folder.name, /*make=*/true);
        if (dir && ::faccessat(dir.get(), ".", W_OK | X_OK, AT_EACCESS) == 0 &&
            ReadValid(dir.get(), name, *original, natural, folder.size, QSize()).isNull())
            plan.missing.push_back(folder);
    }
    std::sort(plan.missing.begin(), plan.missing.end(),
              [](const ThumbnailFolder& a, const ThumbnailFolder& b) { return a.size > b.size; });
    if (!plan.missing.empty())
        plan.mime = MimeOf(path);
    return plan;
}

ThumbnailImages MakeThumbnails(ThumbnailPlan plan, const QImage& picture)
{
    ThumbnailImages made;
    const QSize cover = plan.Cover();
    if (picture.isNull() || !cover.isValid() || picture.width() < cover.width() || picture.height() < cover.height())
        return made;
    QImage from = picture.convertToFormat(QImage::Format_RGB32);
    for (const ThumbnailFolder& folder : plan.missing) {
        const QSize size = ThumbnailSize(plan.natural, folder.size);
        if (from.size() != size)
            from = from.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        made.images.push_back(from);
    }
    made.plan = std::move(plan);
    return made;
}

void SaveThumbnails(const ThumbnailImages& thumbnails)
{
    if (thumbnails.empty())
        return;
    const ThumbnailPlan& plan = thumbnails.plan;
    const Descriptor root = OpenRoot(ThumbnailsRoot(), /*make=*/true);
    if (!root)
        return;
    const std::string name = ThumbnailFileName(plan.uri);
    for (std::size_t i = 0; i < thumbnails.images.size() && i < plan.missing.size(); ++i) {
        // The folder is checked again: it may have changed since the plan.
        const Descriptor dir = OpenOwnFolder(root.get(), plan.missing[i].name, /*make=*/true);
        if (!dir)
            continue;
        QImage thumbnail = thumbnails.images[i];
        thumbnail.setText(QStringLiteral("Thumb::URI"), QString::fromStdString(plan.uri));
        thumbnail.setText(QStringLiteral("Thumb::MTime"), QString::number(plan.modified));
        thumbnail.setText(QStringLiteral("Thumb::Size"), QString::number(plan.bytes));
        thumbnail.setText(QStringLiteral("Thumb::Image::Width"), QString::number(plan.natural.width()));
        thumbnail.setText(QStringLiteral("Thumb::Image::Height"), QString::number(plan.natural.height()));
        if (plan.mime)
            thumbnail.setText(QStringLiteral("Thumb::Mime"), QLatin1String(plan.mime));
        thumbnail.setText(QStringLiteral("Software"), QStringLiteral("Marlowen"));
        const QByteArray png = PngOf(thumbnail);
        if (!png.isEmpty())
            SaveAtomically(dir.get(), name, png);
    }
}

void WriteThumbnails(const std::string& path)
{
    ThumbnailPlan plan = PlanThumbnails(path, PictureSize(path));
    const QSize cover = plan.Cover();
    if (!cover.isValid())
        return;
    SaveThumbnails(MakeThumbnails(std::move(plan), ReadPictureCovering(path, cover)));
}

}  // namespace marlowen
