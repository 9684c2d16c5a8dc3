#include "formats/decode_budget.h"

#include <algorithm>
#include <utility>

namespace marlowen {

DecodeBudget::Reservation::Reservation(Reservation&& other) noexcept
    : budget_(std::exchange(other.budget_, nullptr)), bytes_(std::exchange(other.bytes_, 0))
{
}

DecodeBudget::Reservation& DecodeBudget::Reservation::operator=(Reservation&& other) noexcept
{
    if (this != &other) {
        Release();
        budget_ = std::exchange(other.budget_, nullptr);
        bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
}

void DecodeBudget::Reservation::Release()
{
    if (budget_)
        std::exchange(budget_, nullptr)->Give(std::exchange(bytes_, 0));
}

DecodeBudget::Reservation DecodeBudget::Reserve(std::uint64_t bytes)
{
    if (bytes > bytes_)
        return {};
    std::unique_lock lock(mutex_);
    const std::uint64_t ticket = nextTicket_++;
    freed_.wait(lock, [&] { return serving_ == ticket && inUse_ + bytes <= bytes_; });
    inUse_ += bytes;
    mostInUse_ = std::max(mostInUse_, inUse_);
    ++serving_;
    // The next in line may fit beside this one.
    freed_.notify_all();
    return Reservation(this, bytes);
}

void DecodeBudget::Give(std::uint64_t bytes)
{
    {
        const std::lock_guard lock(mutex_);
        inUse_ -= bytes;
    }
    freed_.notify_all();
}

std::uint64_t DecodeBudget::InUse() const
{
    const std::lock_guard lock(mutex_);
    return inUse_;
}

std::uint64_t DecodeBudget::MostInUse() const
{
    const std::lock_guard lock(mutex_);
    return mostInUse_;
}

std::uint64_t DecodeBudget::Waiting() const
{
    const std::lock_guard lock(mutex_);
    return nextTicket_ - serving_;
}

DecodeBudget& ProgramDecodeBudget()
{
    // Never destroyed: a worker still decoding while the program ends gives
    // its bytes back to a budget that is still there.
    static DecodeBudget* const budget = new DecodeBudget(DefaultPictureBudget().bytes);
    return *budget;
}

std::uint64_t DecodeMemory(const PictureHeader& header, std::uint64_t decodedPixels, std::uint64_t outPixels)
{
    // A picture the decoder writes, one in the screen's format converted
    // from it (toolkit readers give grey and other formats as they are),
    // and the one handed on, all 4 bytes a pixel.
    const std::uint64_t pictures = 4 * (2 * decodedPixels + outPixels);
    switch (header.format) {
    case PictureFormat::Bmp:
        // A stored row, the row decoded, where each of its pixels goes, and
        // the sums of an output row: all a few bytes a stored pixel.
        return pictures + 32 * static_cast<std::uint64_t>(std::max<std::int64_t>(header.width, 0));
    case PictureFormat::Jpeg:
        // The coefficients of the whole picture when it keeps them, and
        // the decoder's rows otherwise.
        return pictures + header.decoderBytes + 64 * static_cast<std::uint64_t>(std::max<std::int64_t>(header.width, 0));
    case PictureFormat::Gif:
        // The renderer's screen and frame and the picture it composes,
        // then that picture shrunk.
        return header.decoderBytes + 4 * outPixels;
    case PictureFormat::Other:
        // The whole picture as the reader gives it, converted, then shrunk.
        return 2 * header.decoderBytes + 4 * outPixels;
    case PictureFormat::Png:
    case PictureFormat::Webp:
    case PictureFormat::Heif:
    case PictureFormat::Avif:
        // What the loader says its decoder holds, the picture it gives
        // converted to the screen's format, and that picture shrunk.
        return header.decoderBytes + 4 * (decodedPixels + outPixels);
    case PictureFormat::Unknown:
        break;
    }
    return pictures;
}

}  // namespace marlowen
