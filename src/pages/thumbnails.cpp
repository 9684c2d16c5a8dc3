#include "pages/thumbnails.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryFile>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "pages/picture_header.h"
#include "pages/picture_loader.h"
#include "platform/picture_file.h"

namespace marlowen {

namespace {

// A thumbnail of 1024 x 1024 pixels is 4 MiB unpacked; a file much larger
// than that is not a thumbnail, whatever its header says.
constexpr qint64 kThumbnailFileLimit = 16 * 1024 * 1024;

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

QString FolderPath(const std::string& root, const ThumbnailFolder& folder)
{
    return QString::fromStdString(root) + '/' + QLatin1String(folder.name);
}

// Whether the text of a thumbnail says it is of this file as it is now.
bool DescribesOriginal(const QImage& thumbnail, const Original& o, QSize natural)
{
    const auto text = [&thumbnail](const QString& key) { return thumbnail.text(key); };
    if (text(QStringLiteral("Thumb::URI")).toStdString() != o.uri)
        return false;
    bool ok = false;
    if (text(QStringLiteral("Thumb::MTime")).trimmed().toLongLong(&ok) != o.modified || !ok)
        return false;
    const QString bytes = text(QStringLiteral("Thumb::Size")).trimmed();
    if (!bytes.isEmpty() && (bytes.toLongLong(&ok) != o.bytes || !ok))
        return false;
    // The original's size, when given: some programs give a photograph's
    // stored size, before its EXIF orientation turns it upright.
    const QString w = text(QStringLiteral("Thumb::Image::Width")).trimmed();
    const QString h = text(QStringLiteral("Thumb::Image::Height")).trimmed();
    if (!w.isEmpty() || !h.isEmpty()) {
        const QSize said(w.toInt(), h.toInt());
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

// The thumbnail in `file` when it is a valid one of the original and
// covers `cover` (any size when `cover` is invalid); else null.
QImage ReadValid(const QString& file, const Original& o, QSize natural, int folderSize, QSize cover)
{
    QFile f;
    if (!OpenRegularFile(f, file.toStdString()) || f.size() > kThumbnailFileLimit)
        return {};
    QImageReader reader(&f, "png");
    reader.setDecideFormatFromContent(false);
    // Thumbnails are stored upright; an orientation tag in one is not ours
    // to follow.
    reader.setAutoTransform(false);
    // The header, before any pixel is decoded.
    const QSize size = reader.size();
    if (!HonestSize(size, natural, folderSize) || !Covers(size, natural, cover))
        return {};
    // The text is read with the pixels: the reader's text before decoding
    // cuts keys at their first colon, and some writers put it after the
    // pixels anyway. A thumbnail is small; decoding a stale one costs little.
    const QImage img = reader.read();
    if (img.isNull() || img.size() != size || !FullyOpaque(img) ||
        !DescribesOriginal(img, o, natural))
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

// Writes `img` as `name` in `folder`: whole under a name of its own beside
// it first, then renamed over the old one, so that no reader ever finds
// half a file.
void SaveAtomically(const QString& folder, const std::string& name, const QImage& img)
{
    const QString target = folder + '/' + QString::fromStdString(name);
    // Not a ".png" name, so that nobody takes it for a thumbnail.
    QTemporaryFile part(target + QStringLiteral(".XXXXXX"));
    if (!part.open() || !part.setPermissions(QFile::ReadOwner | QFile::WriteOwner))
        return;
    QImageWriter writer(&part, "png");
    if (!writer.write(img) || !part.flush())
        return;
    part.close();
    std::error_code error;
    std::filesystem::rename(part.fileName().toStdString(), target.toStdString(), error);
    if (!error)
        part.setAutoRemove(false);
}

const char* MimeOf(const std::string& path)
{
    switch (ReadPictureHeader(path).format) {
    case PictureFormat::Jpeg: return "image/jpeg";
    case PictureFormat::Bmp: return "image/bmp";
    case PictureFormat::Gif: return "image/gif";
    case PictureFormat::Other:
    case PictureFormat::Unknown: break;
    }
    return nullptr;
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
    const std::string name = ThumbnailFileName(original->uri);
    for (const ThumbnailFolder& folder : kThumbnailFolders) {
        // A folder whose thumbnails are too small is not looked into.
        if (!Covers(ThumbnailSize(natural, folder.size), natural, cover))
            continue;
        const QString file = FolderPath(root, folder) + '/' + QString::fromStdString(name);
        QImage img = ReadValid(file, *original, natural, folder.size, cover);
        if (!img.isNull())
            return img;
    }
    return {};
}

void WriteThumbnails(const std::string& path)
{
    const std::string root = ThumbnailsRoot();
    if (root.empty() || InsideThumbnails(path, root))
        return;
    // What the thumbnails will say of the file is taken before it is read:
    // a file changed meanwhile gets thumbnails that are stale at once, never
    // ones that pass for the new contents.
    const std::optional<Original> original = OriginalOf(path);
    if (!original)
        return;
    const QSize natural = PictureSize(path);
    if (!natural.isValid() || natural.isEmpty())
        return;
    const std::string name = ThumbnailFileName(original->uri);
    std::vector<ThumbnailFolder> missing;
    for (const ThumbnailFolder& folder : kWrittenThumbnailFolders) {
        const QString dir = FolderPath(root, folder);
        const bool smaller = std::max(natural.width(), natural.height()) > folder.size;
        if (smaller && ReadValid(dir + '/' + QString::fromStdString(name), *original, natural, folder.size, QSize())
                           .isNull() &&
            MakeFolder(dir) && QFileInfo(dir).isWritable())
            missing.push_back(folder);
    }
    // Nothing is decoded for thumbnails that could not be kept.
    if (missing.empty())
        return;
    // The largest first; each smaller one is shrunk from the one before.
    std::sort(missing.begin(), missing.end(),
              [](const ThumbnailFolder& a, const ThumbnailFolder& b) { return a.size > b.size; });
    QImage picture = ReadPictureScaled(path, ThumbnailSize(natural, missing.front().size));
    if (picture.isNull())
        return;
    const char* mime = MimeOf(path);
    for (const ThumbnailFolder& folder : missing) {
        const QSize size = ThumbnailSize(natural, folder.size);
        if (picture.size() != size)
            picture = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QImage thumbnail = picture;
        thumbnail.setText(QStringLiteral("Thumb::URI"), QString::fromStdString(original->uri));
        thumbnail.setText(QStringLiteral("Thumb::MTime"), QString::number(original->modified));
        thumbnail.setText(QStringLiteral("Thumb::Size"), QString::number(original->bytes));
        thumbnail.setText(QStringLiteral("Thumb::Image::Width"), QString::number(natural.width()));
        thumbnail.setText(QStringLiteral("Thumb::Image::Height"), QString::number(natural.height()));
        if (mime)
            thumbnail.setText(QStringLiteral("Thumb::Mime"), QLatin1String(mime));
        thumbnail.setText(QStringLiteral("Software"), QStringLiteral("Marlowen"));
        SaveAtomically(FolderPath(root, folder), name, thumbnail);
    }
}

}  // namespace marlowen
