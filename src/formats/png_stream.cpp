#include "formats/png_stream.h"

#include <algorithm>
#include <cstring>

namespace marlowen {

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool IsText(const std::uint8_t* type)
{
    return std::memcmp(type, "tEXt", 4) == 0 || std::memcmp(type, "zTXt", 4) == 0 ||
           std::memcmp(type, "iTXt", 4) == 0;
}

}  // namespace

bool IsPngSignature(const std::uint8_t* data, std::size_t size)
{
    return size >= sizeof kSignature && std::memcmp(data, kSignature, sizeof kSignature) == 0;
}

PngDecoderStream::PngDecoderStream(ByteSource& source, const PictureBudget& budget)
    : in_(source, 0), bytesBeforePixels_(budget.bytesBeforePixels), chunksBeforePixels_(budget.segmentsBeforePixels)
{
}

bool PngDecoderStream::NextChunk()
{
    for (;;) {
        if (last_)
            return false;
        for (std::uint8_t& b : head_) {
            const int c = in_.Byte();
            if (c < 0)
                return false;
            b = static_cast<std::uint8_t>(c);
        }
        const std::uint64_t length = std::uint64_t{head_[0]} << 24 | head_[1] << 16 | head_[2] << 8 | head_[3];
        if (length > 0x7FFFFFFFu)
            return false;  // no such chunk: the decoder refuses it
        const std::uint8_t* type = head_ + 4;
        if (std::memcmp(type, "IDAT", 4) == 0)
            pixelsSeen_ = true;
        if (!pixelsSeen_ &&
            (++chunks_ > chunksBeforePixels_ || in_.Position() + length + 4 > bytesBeforePixels_))
            return false;  // the file is cut off here for the decoder
        if (IsText(type)) {
            in_.Skip(length + 4);  // and its check sum
            left_ += length + 12;
            continue;
        }
        last_ = std::memcmp(type, "IEND", 4) == 0;
        headAt_ = 0;
        copy_ = length + 4;
        return true;
    }
}

std::size_t PngDecoderStream::Read(std::uint8_t* buffer, std::size_t count)
{
    std::size_t given = 0;
    if (!started_) {
        started_ = true;
        std::uint8_t signature[8];
        for (std::uint8_t& b : signature)
            b = static_cast<std::uint8_t>(in_.Byte());
        if (!IsPngSignature(signature, sizeof signature)) {
            ended_ = true;
            return 0;
        }
        std::memcpy(head_, signature, sizeof head_);
        headAt_ = 0;
    }
    while (given < count && !ended_) {
        if (headAt_ < sizeof head_) {
            const std::size_t n = std::min(count - given, sizeof head_ - headAt_);
            std::memcpy(buffer + given, head_ + headAt_, n);
            headAt_ += n;
            given += n;
            continue;
        }
        if (copy_ > 0) {
            const std::uint8_t* data = nullptr;
            const std::size_t n = std::min<std::uint64_t>({count - given, copy_, in_.Peek(data)});
            if (n == 0) {
                ended_ = true;
                break;
            }
            std::memcpy(buffer + given, data, n);
            in_.Take(n);
            copy_ -= n;
            given += n;
            continue;
        }
        if (!NextChunk())
            ended_ = true;
    }
    return given;
}

}  // namespace marlowen
