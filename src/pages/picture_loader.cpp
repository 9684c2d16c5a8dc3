#include "pages/picture_loader.h"

#include <QImageReader>
#include <algorithm>
#include <memory>

#include "pages/bmp_decoder.h"
#include "pages/gif_first_frame.h"
#include "pages/picture_header.h"
#include "platform/canvas.h"
#include "platform/picture_file.h"
#include "platform/program_folder.h"

namespace marlowen {

namespace {

class DeviceByteSource final : public ByteSource {
public:
    explicit DeviceByteSource(QIODevice& device) : device_(device) {}
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) override
    {
        if (offset > static_cast<std::uint64_t>(INT64_MAX) || !device_.seek(static_cast<qint64>(offset)))
            return 0;
        const qint64 got = device_.read(static_cast<char*>(buffer), static_cast<qint64>(count));
        return got > 0 ? static_cast<std::size_t>(got) : 0;
    }

private:
    QIODevice& device_;
};

// The smallest size a JPEG decoder gives straight from the DCT (1/1, 1/2,
// 1/4 or 1/8 of each side, rounded up) that still covers `want`.
QSize DctSize(QSize stored, QSize want)
{
    QSize best = stored;
    for (int denom : {2, 4, 8}) {
        const QSize s((stored.width() + denom - 1) / denom, (stored.height() + denom - 1) / denom);
        if (s.width() >= want.width() && s.height() >= want.height())
            best = s;
    }
    return best;
}

QImage Shrunk(QImage img, QSize size)
{
    if (img.isNull())
        return {};
    img = img.convertToFormat(QImage::Format_RGB32);
    if (size.isValid() && img.size() != size)
        img = img.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return img;
}

// A picture file opened for decoding. Its header is read by the program
// before any decoder sees the file, and a picture that promises more than
// the budget is not opened at all: it costs a look at its header.
class PictureFile {
public:
    bool Open(const std::string& path);

    // The natural size, upright.
    QSize Natural() const;

    // The picture, upright, at `size` (its shape is the caller's business),
    // or at its natural size when `size` is invalid. Null when it cannot
    // be decoded. Not `exact`: at the decoder's size that covers `size`.
    QImage Read(QSize size, bool exact = true);

private:
    QSize Stored() const { return QSize(static_cast<int>(header_.width), static_cast<int>(header_.height)); }
    QImage ReadBmp();
    QImage ReadWithToolkit(QSize size, bool exact);

    std::string path_;
    QFile file_;
    PictureHeader header_;
    PictureBudget budget_ = DefaultPictureBudget();
    std::unique_ptr<QImageReader> reader_;  // JPEG and other formats
    bool sideways_ = false;
};

bool PictureFile::Open(const std::string& path)
{
    if (path.empty() || !OpenRegularFile(file_, path))
        return false;
    path_ = path;
    DeviceByteSource source(file_);
    header_ = ReadPictureHeader(source, budget_);
    if (header_.format != PictureFormat::Unknown && !header_.Usable())
        return false;
    const bool toolkit = header_.format == PictureFormat::Unknown || header_.format == PictureFormat::Jpeg;
    if (!toolkit)
        return WithinBudget(header_, budget_);
    if (header_.format == PictureFormat::Jpeg && !WithinBudget(header_, budget_))
        return false;
    file_.seek(0);
    reader_ = std::make_unique<QImageReader>(&file_);
    reader_->setDecideFormatFromContent(true);
    reader_->setAutoTransform(true);
    const QSize stored = reader_->size();
    if (!stored.isValid() || stored.isEmpty())
        return false;
    if (header_.format == PictureFormat::Unknown)
        header_ = OtherPictureHeader(stored.width(), stored.height());
    // The decoder must decode what the budget was checked against.
    if (stored != Stored() || !WithinBudget(header_, budget_))
        return false;
    sideways_ = reader_->transformation() & QImageIOHandler::TransformationRotate90;
    return true;
}

QSize PictureFile::Natural() const
{
    return sideways_ ? Stored().transposed() : Stored();
}

QImage PictureFile::Read(QSize size, bool exact)
{
    const QSize shrunk = exact ? size : QSize();
    switch (header_.format) {
    case PictureFormat::Bmp:
        return Shrunk(ReadBmp(), shrunk);
    case PictureFormat::Gif: {
        const std::unique_ptr<GifFirstFrame> first = ComposeGifFirstFrame(path_, budget_);
        return first ? Shrunk(first->picture, shrunk) : QImage();
    }
    case PictureFormat::Jpeg:
    case PictureFormat::Other:
        return ReadWithToolkit(size, exact);
    case PictureFormat::Unknown:
        break;
    }
    return {};
}

QImage PictureFile::ReadBmp()
{
    DeviceByteSource source(file_);
    BmpLayout layout;
    if (!ReadBmpLayout(source, layout) || layout.width != header_.width || layout.height != header_.height)
        return {};
    QImage img(Stored(), QImage::Format_RGB32);
    if (img.isNull())
        return {};
    DecodeBmp(source, layout, reinterpret_cast<std::uint32_t*>(img.bits()));
    return img;
}

QImage PictureFile::ReadWithToolkit(QSize size, bool exact)
{
    if (size.isValid() && !size.isEmpty() && reader_->supportsOption(QImageIOHandler::ScaledSize)) {
        // The reader scales before it turns the picture upright.
        const QSize want = sideways_ ? size.transposed() : size;
        const QSize decode = DctSize(Stored(), want);
        if (decode != Stored())
            reader_->setScaledSize(decode);
    }
    return Shrunk(reader_->read(), exact ? size : QSize());
}

}  // namespace

QImage ReadPicture(const std::string& path)
{
    PictureFile file;
    return file.Open(path) ? file.Read(QSize()) : QImage();
}

QSize PictureSize(const std::string& path)
{
    PictureFile file;
    return file.Open(path) ? file.Natural() : QSize();
}

QImage ReadPictureScaled(const std::string& path, QSize size)
{
    if (size.isEmpty())
        return {};
    PictureFile file;
    return file.Open(path) ? file.Read(size) : QImage();
}

QImage ReadPictureCovering(const std::string& path, QSize cover)
{
    if (cover.isEmpty())
        return {};
    PictureFile file;
    return file.Open(path) ? file.Read(cover, /*exact=*/false) : QImage();
}

bool LoadImageFile(Canvas& target, std::string& path)
{
    if (path.empty()) {
        target.ClearPicture();
        return false;
    }
    QImage img = ReadPicture(path);
    if (img.isNull()) {
        path = FallbackPicturePath();
        img = ReadPicture(path);
    }
    if (img.isNull()) {
        target.ClearPicture();
        return false;
    }
    target.SetPicture(img);
    return true;
}

}  // namespace marlowen
