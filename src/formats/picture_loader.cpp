#include "formats/picture_loader.h"

#include <QImageReader>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "formats/decode_budget.h"
#include "formats/format_loader.h"
#include "formats/picture_header.h"
#include "formats/toolkit_reading.h"
#include "platform/canvas.h"
#include "platform/picture_file.h"
#include "platform/program_folder.h"
#include "platform/regular_file.h"

namespace marlowen {

namespace {

QImage Shrunk(QImage img, QSize size)
{
    if (img.isNull())
        return {};
    // Pages are opaque: what a picture leaves see-through shows black,
    // whichever loader read it.
    img = OnBlack(img);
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
    // Why Open or Read failed.
    const PictureFailure& Failure() const { return failure_; }

    // The natural size, upright.
    QSize Natural() const;

    // The picture, upright, at `size` (its shape is the caller's business),
    // or at its natural size when `size` is invalid. Null when it cannot
    // be decoded. Not `exact`: at the decoder's size that covers `size`.
    QImage Read(QSize size, bool exact = true);

private:
    QSize Stored() const { return QSize(static_cast<int>(header_.width), static_cast<int>(header_.height)); }
    // The size the decoder gives for a picture asked for at `size`.
    QSize Decoded(QSize size) const;
    QImage Decode(QSize size, bool exact);
    QImage ReadWithToolkit(QSize size, bool exact);

    std::string path_;
    QFile file_;
    PictureHeader header_;
    const FormatLoader* loader_ = nullptr;  // null for formats only the toolkit knows
    PictureBudget budget_ = DefaultPictureBudget();
    std::unique_ptr<QImageReader> reader_;  // formats the program has no reader of
    bool sideways_ = false;
    PictureFailure failure_;

    bool Fail(PictureFailure::Kind kind, PictureFailure::Limit limit = PictureFailure::Limit::None,
              std::uint64_t amount = 0);
    // Whether a usable header keeps the budget; the limit it is over when not.
    bool KeepsBudget();
    void OpenFailed(int error);
};

bool PictureFile::Fail(PictureFailure::Kind kind, PictureFailure::Limit limit, std::uint64_t amount)
{
    failure_.kind = kind;
    failure_.limit = limit;
    failure_.amount = amount;
    if (header_.Usable()) {
        failure_.width = header_.width;
        failure_.height = header_.height;
    }
    return false;
}

void PictureFile::OpenFailed(int error)
{
    using K = PictureFailure::Kind;
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: Fail(K::NotFound); return;
    case EACCES:
    case EPERM: Fail(K::NotAllowed); return;
    case 0: Fail(K::NotAFile); return;
    default: break;
    }
    if (error == EISDIR || error == kNotRegularFile)
        Fail(K::NotAFile);
    else
        Fail(K::OpenFailed);
    failure_.error = error;
}

bool PictureFile::KeepsBudget()
{
    using K = PictureFailure::Kind;
    using L = PictureFailure::Limit;
    if (header_.Pixels() > budget_.pixels)
        return Fail(K::OverBudget, L::Pixels, header_.Pixels());
    if (header_.scans > budget_.scans)
        return Fail(K::OverBudget, L::Scans, static_cast<std::uint64_t>(header_.scans));
    if (header_.decoderBytes > budget_.bytes)
        return Fail(K::OverBudget, L::Memory, header_.decoderBytes);
    if (!HoldsItsBlocks(header_, budget_))
        return header_.arithmetic ? Fail(K::OverBudget, L::ArithmeticMemory, header_.decoderBytes)
                                  : Fail(K::OverBudget, L::CodedData, header_.codedBytes);
    return WithinBudget(header_, budget_) || Fail(K::Damaged);
}

bool PictureFile::Open(const std::string& path)
{
    using K = PictureFailure::Kind;
    using L = PictureFailure::Limit;
    failure_ = {};
    if (path.empty())
        return Fail(K::NotFound);
    if (path.find('\0') != std::string::npos)
        return Fail(K::BadName);
    errno = 0;
    if (!OpenRegularFile(file_, path)) {
        OpenFailed(errno);
        return false;
    }
    path_ = path;
    if (static_cast<std::uint64_t>(file_.size()) > budget_.fileBytes)
        return Fail(K::OverBudget, L::FileLength, static_cast<std::uint64_t>(file_.size()));
    DeviceByteSource source(file_);
    header_ = ReadPictureHeader(source, budget_);
    loader_ = LoaderOf(header_.format);
    if (loader_) {
        // The program's own header walk knows all a page needs of these,
        // the orientation included: no other reader is asked.
        sideways_ = header_.orientation >= 5;
        switch (header_.fault) {
        case HeaderFault::Ended: return Fail(K::Incomplete);
        case HeaderFault::TooMuchBeforePixels: return Fail(K::OverBudget, L::BytesBeforePixels);
        case HeaderFault::TooManySegments: return Fail(K::OverBudget, L::Segments);
        case HeaderFault::Damaged:
        case HeaderFault::None: break;
        }
        return header_.Usable() ? KeepsBudget() : Fail(K::Damaged);
    }
    // A format only the toolkit's readers know.
    file_.seek(0);
    reader_ = std::make_unique<QImageReader>(&file_);
    reader_->setDecideFormatFromContent(true);
    reader_->setAutoTransform(true);
    const QSize stored = reader_->size();
    if (!stored.isValid() || stored.isEmpty())
        return Fail(K::Damaged);
    header_ = OtherPictureHeader(stored.width(), stored.height());
    if (!KeepsBudget())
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
    if (loader_)
        return loader_->DecodedSize(header_, size);
    if (!size.isValid() || size.isEmpty() || !reader_->supportsOption(QImageIOHandler::ScaledSize))
        return Natural();
    // The toolkit's readers that can scale do so before the picture is
    // turned upright; they are asked for a power-of-two scale, shrunk from
    // there by area averaging.
    const QSize decoded = DctSize(Stored(), sideways_ ? size.transposed() : size);
    return sideways_ ? decoded.transposed() : decoded;
}

QImage PictureFile::Read(QSize size, bool exact)
{
    QImage img = Decode(size, exact);
    if (img.isNull())
        Fail(PictureFailure::Kind::Damaged);
    return img;
}

QImage PictureFile::Decode(QSize size, bool exact)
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
    const QSize shrunk = exact ? size : QSize();
    if (!loader_)
        return ReadWithToolkit(size, exact);
    const QImage img = loader_->Decode(file_, path_, header_, size, budget_);
    // A decoder that gives other than what its header promised is not
    // believed.
    if (img.isNull() || img.size() != decoded)
        return {};
    return Shrunk(img, shrunk);
}

QImage PictureFile::ReadWithToolkit(QSize size, bool exact)
{
    if (size.isValid() && !size.isEmpty() && reader_->supportsOption(QImageIOHandler::ScaledSize)) {
        const QSize decode = DctSize(Stored(), sideways_ ? size.transposed() : size);
        if (decode != Stored())
            reader_->setScaledSize(decode);
    }
    return Shrunk(reader_->read(), exact ? size : QSize());
}

}  // namespace

QImage ReadPicture(const std::string& path)
{
    return ReadPicture(path, nullptr);
}

QImage ReadPicture(const std::string& path, PictureFailure* failure)
{
    PictureFile file;
    QImage img = file.Open(path) ? file.Read(QSize()) : QImage();
    if (failure)
        *failure = file.Failure();
    return img;
}

QSize PictureSize(const std::string& path)
{
    return PictureSize(path, nullptr);
}

QSize PictureSize(const std::string& path, PictureFailure* failure)
{
    PictureFile file;
    const QSize size = file.Open(path) ? file.Natural() : QSize();
    if (failure)
        *failure = file.Failure();
    return size;
}

QImage ReadPictureScaled(const std::string& path, QSize size)
{
    return ReadPictureScaled(path, size, nullptr);
}

QImage ReadPictureScaled(const std::string& path, QSize size, PictureFailure* failure)
{
    if (failure)
        *failure = {};
    if (size.isEmpty())
        return {};
    PictureFile file;
    QImage img = file.Open(path) ? file.Read(size) : QImage();
    if (failure)
        *failure = file.Failure();
    return img;
}

QImage ReadPictureCovering(const std::string& path, QSize cover)
{
    return ReadPictureCovering(path, cover, nullptr);
}

QImage ReadPictureCovering(const std::string& path, QSize cover, PictureFailure* failure)
{
    if (failure)
        *failure = {};
    if (cover.isEmpty())
        return {};
    PictureFile file;
    QImage img = file.Open(path) ? file.Read(cover, /*exact=*/false) : QImage();
    if (failure)
        *failure = file.Failure();
    return img;
}

namespace {

// A number of bytes as a user reads it: "3.2 MiB", "1 GiB", "900 bytes".
std::string Bytes(std::uint64_t n)
{
    const char* units[] = {"KiB", "MiB", "GiB", "TiB"};
    if (n < 1024)
        return std::to_string(n) + (n == 1 ? " byte" : " bytes");
    double v = static_cast<double>(n) / 1024;
    int u = 0;
    while (v >= 1024 && u < 3) {
        v /= 1024;
        ++u;
    }
    char text[32];
    std::snprintf(text, sizeof text, v < 10 && v != static_cast<int>(v) ? "%.1f %s" : "%.0f %s", v, units[u]);
    return text;
}

std::string OverBudget(const PictureFailure& f)
{
    using L = PictureFailure::Limit;
    const PictureBudget budget = DefaultPictureBudget();
    std::string promised;
    if (f.width > 0 && f.height > 0)
        promised = "it promises " + std::to_string(f.width) + " \u00d7 " + std::to_string(f.height) + " pixels";
    const std::string then = promised.empty() ? "" : promised + ", and ";
    std::string why;
    switch (f.limit) {
    case L::FileLength:
        why = "the file is " + std::to_string(f.amount) + " bytes long, more than the " + Bytes(budget.fileBytes) +
              " a picture file may be";
        break;
    case L::BytesBeforePixels:
        why = "it holds more than " + Bytes(budget.bytesBeforePixels) +
              " of metadata or empty space before its first pixel";
        break;
    case L::Segments:
        why = "it holds more than " + std::to_string(budget.segmentsBeforePixels) +
              " segments before its first pixel";
        break;
    case L::Pixels:
        why = promised + ", more than the " + std::to_string(budget.pixels >> 20) + " megapixels a picture may have";
        break;
    case L::Scans:
        why = then + "it is coded in more than " + std::to_string(budget.scans) + " scans, each a pass over them";
        break;
    case L::Memory:
        why = then + "its decoder would need " + Bytes(f.amount) + ", more than the " + Bytes(budget.bytes) +
              " a picture may take";
        break;
    case L::CodedData:
        why = then + "its data (" + Bytes(f.amount) + ") is too short to code them";
        break;
    case L::ArithmeticMemory:
        why = then + "its arithmetic coding would need " + Bytes(f.amount) + ", more than the " +
              Bytes(budget.arithmeticBytes) + " such a picture may take";
        break;
    case L::None:
        why = promised;
        break;
    }
    return why.empty() ? "over the picture budget" : "over the picture budget: " + why;
}

}  // namespace

std::string DescribePictureFailure(const PictureFailure& f)
{
    using K = PictureFailure::Kind;
    switch (f.kind) {
    case K::None: return {};
    case K::BadName: return "no file can have this name: it holds a NUL character";
    case K::NotFound: return "not found: there is no file by this name";
    case K::NotAllowed: return "not allowed to read it";
    case K::NotAFile: return "not a file: a folder, a device or a pipe has this name";
    case K::OpenFailed: return std::string("cannot be opened: ") + std::strerror(f.error);
    case K::Incomplete: return "not complete: the file ends before its picture does";
    case K::Damaged: return "damaged: what the file holds makes no picture";
    case K::OverBudget: return OverBudget(f);
    }
    return {};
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
