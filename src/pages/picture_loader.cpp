#include "pages/picture_loader.h"

#include <QImageReader>
#include <algorithm>
#include <memory>

#include "pages/bmp_decoder.h"
#include "pages/decode_budget.h"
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
    // be decoded.
    QImage Read(QSize size);

private:
    QSize Stored() const { return QSize(static_cast<int>(header_.width), static_cast<int>(header_.height)); }
    // The size the decoder gives for a picture asked for at `size`.
    QSize Decoded(QSize size) const;
    QImage ReadBmp(QSize size);
    QImage ReadWithToolkit(QSize size);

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

QSize PictureFile::Decoded(QSize size) const
{
    if (!size.isValid() || size.isEmpty())
        return Stored();
    if (header_.format == PictureFormat::Bmp)
        return size.boundedTo(Stored());
    // The reader scales before it turns the picture upright.
    if (reader_ && reader_->supportsOption(QImageIOHandler::ScaledSize))
        return DctSize(Stored(), sideways_ ? size.transposed() : size);
    return Stored();
}

QImage PictureFile::Read(QSize size)
{
    // Large decodes take turns, so that all of them at once keep to the
    // one budget, however many pages and viewers ask. A picture its header
    // let through waits for the whole budget at the most.
    const QSize decoded = Decoded(size);
    const QSize out = size.isValid() ? size : Natural();
    DecodeBudget& budget = ProgramDecodeBudget();
    const DecodeBudget::Reservation turn = budget.Reserve(std::min(
        budget.Bytes(), DecodeMemory(header_, static_cast<std::uint64_t>(decoded.width()) * decoded.height(),
                                     static_cast<std::uint64_t>(out.width()) * out.height())));
    switch (header_.format) {
    case PictureFormat::Bmp:
        return Shrunk(ReadBmp(size), size);
    case PictureFormat::Gif: {
        const std::unique_ptr<GifFirstFrame> first = ComposeGifFirstFrame(path_, budget_);
        return first ? Shrunk(first->picture, size) : QImage();
    }
    case PictureFormat::Jpeg:
    case PictureFormat::Other:
        return ReadWithToolkit(size);
    case PictureFormat::Unknown:
        break;
    }
    return {};
}

QImage PictureFile::ReadBmp(QSize size)
{
    DeviceByteSource source(file_);
    BmpLayout layout;
    if (!ReadBmpLayout(source, layout) || layout.width != header_.width || layout.height != header_.height)
        return {};
    // Shrunk row by row as it is read: only the picture asked for is held.
    QImage img(Decoded(size), QImage::Format_RGB32);
    if (img.isNull())
        return {};
    DecodeBmpShrunk(source, layout, img.width(), img.height(), reinterpret_cast<std::uint32_t*>(img.bits()));
    return img;
}

QImage PictureFile::ReadWithToolkit(QSize size)
{
    if (size.isValid() && !size.isEmpty() && reader_->supportsOption(QImageIOHandler::ScaledSize)) {
        const QSize decode = Decoded(size);
        if (decode != Stored())
            reader_->setScaledSize(decode);
    }
    return Shrunk(reader_->read(), size);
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
