#pragma once

#include <QImage>
#include <QSize>
#include <cstdint>
#include <string>

namespace marlowen {

class Canvas;

// Every picture is read the same way, wherever it is shown. The format is
// decided by the file's content. The header is read first and checked
// against the picture budget (picture_header.h): a picture that promises
// more work or memory is never decoded and counts as unreadable, at the cost
// of a look at its header. BMP files are decoded by the program's own
// decoder (pixels a file leaves undefined are a fixed colour), GIF files by
// its GIF decoder (the first frame, as the viewer composes it), JPEG and
// other files by the toolkit's readers, upright as their EXIF orientation
// says. The toolkit's JPEG and PNG readers are given the file without its
// metadata (jpeg_stream.h, png_stream.h); a JPEG's size and orientation
// come from the program's own header walk alone.

// Why a picture could not be read, as the reader found it on its way
// through the file: told to the user in words (DescribePictureFailure)
// without the file being read again.
struct PictureFailure {
    enum class Kind {
        None,
        BadName,     // a name no file can have (it holds a NUL byte)
        NotFound,    // no file by this name, or no folder on its way
        NotAllowed,  // the file or a folder on its way may not be read
        NotAFile,    // a folder, a device, a pipe or a socket
        OpenFailed,  // the system refused it otherwise (error)
        Incomplete,  // the file ends before its picture does
        Damaged,     // what the file holds makes no picture
        OverBudget,  // it asks more than a picture may (limit)
    };
    // The picture budget's limit a picture is over (picture_header.h).
    enum class Limit {
        None,
        FileLength,         // amount: the file's length
        BytesBeforePixels,  // metadata or a hole before the first pixel
        Segments,           // marker segments before the first pixel
        Pixels,             // the promised size's pixels
        Scans,              // amount: the scans counted
        Memory,             // amount: the decoder's memory
        CodedData,          // amount: the coded bytes, too few for the blocks
        ArithmeticMemory,   // amount: the memory of an arithmetic-coded one
    };
    Kind kind = Kind::None;
    Limit limit = Limit::None;
    // The size the header promises, when it was read (0 otherwise).
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint64_t amount = 0;
    int error = 0;  // the system's error number for OpenFailed

    bool Failed() const { return kind != Kind::None; }
    bool operator==(const PictureFailure&) const = default;
};

// The reason in words, for the user: "not found", "not allowed to read
// it", "over the picture budget: ..." naming the limit and the size the
// picture promises. Empty for no failure.
std::string DescribePictureFailure(const PictureFailure& failure);

// The picture at `path` at its natural size. A null image means the file
// could not be read; `failure`, when given, then says why (and is cleared
// when the picture is read).
QImage ReadPicture(const std::string& path);
QImage ReadPicture(const std::string& path, PictureFailure* failure);

// The picture's natural size, upright, read from the file's header without
// decoding it. Invalid when the picture cannot be read (its header cannot,
// or it is over the budget).
QSize PictureSize(const std::string& path);
QSize PictureSize(const std::string& path, PictureFailure* failure);

// The picture at `path`, upright, at exactly `size` pixels (its shape is the
// caller's business). The decoder is asked for the smallest size it serves
// cheaply that is not smaller than `size` (JPEG decodes at 1/2, 1/4 or 1/8
// straight from the DCT), and the rest is shrunk by area averaging, never by
// sampling. A null image means the file could not be read. A BMP or a GIF
// is decoded at its natural size and shrunk.
QImage ReadPictureScaled(const std::string& path, QSize size);
QImage ReadPictureScaled(const std::string& path, QSize size, PictureFailure* failure);

// The picture at `path`, upright, at the smallest size its decoder serves
// cheaply that covers `cover` (for a JPEG 1/1, 1/2, 1/4 or 1/8 of each side,
// straight from the DCT; a BMP or a GIF at its natural size), of the
// picture's own shape: one decode from which pictures of several sizes are
// shrunk. A null image means the file could not be read.
QImage ReadPictureCovering(const std::string& path, QSize cover);
QImage ReadPictureCovering(const std::string& path, QSize cover, PictureFailure* failure);

// Puts the image at `path` into `target` as its picture. An empty path
// leaves the target without a picture and is not a failure. When the image
// cannot be read, `path` itself becomes the fallback picture's path and that
// picture is loaded instead; if even the fallback cannot be read the target
// is left without a picture (there is no further retry). Returns whether the
// target holds a picture.
bool LoadImageFile(Canvas& target, std::string& path);

}  // namespace marlowen
