#pragma once

// The memory all decodes of the program may hold at once. Pages, the pages
// prepared ahead, the viewer's pictures prepared on their workers, the
// viewer and the thumbnails all decode at the same time; each picture keeps
// to the picture budget (picture_header.h), and together they keep to this
// one, the same number: a decode reserves what it will hold before it
// allocates and gives it back when it is done, and waits its turn while
// others hold too much. Turns are given in the order they were asked for,
// so a large decode is not passed over for ever by small ones. No Qt here.

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "formats/picture_header.h"

namespace marlowen {

class DecodeBudget {
public:
    explicit DecodeBudget(std::uint64_t bytes) : bytes_(bytes) {}
    DecodeBudget(const DecodeBudget&) = delete;
    DecodeBudget& operator=(const DecodeBudget&) = delete;

    // Bytes held from a budget until it is let go (or destroyed).
    class Reservation {
    public:
        Reservation() = default;
        Reservation(Reservation&& other) noexcept;
        Reservation& operator=(Reservation&& other) noexcept;
        ~Reservation() { Release(); }

        // False for a reservation that was refused: it holds nothing.
        bool Held() const { return budget_ != nullptr; }
        void Release();

    private:
        friend class DecodeBudget;
        Reservation(DecodeBudget* budget, std::uint64_t bytes) : budget_(budget), bytes_(bytes) {}
        DecodeBudget* budget_ = nullptr;
        std::uint64_t bytes_ = 0;
    };

    // Holds `bytes` of the budget, waiting until they are free and every
    // earlier request has had its turn. More than the whole budget is
    // refused at once, without waiting. A thread must not ask while it
    // holds a reservation of its own: it could wait for itself.
    Reservation Reserve(std::uint64_t bytes);

    std::uint64_t Bytes() const { return bytes_; }
    // What is held now, the most ever held at once, and the requests
    // waiting (for tests and benchmarks).
    std::uint64_t InUse() const;
    std::uint64_t MostInUse() const;
    std::uint64_t Waiting() const;

private:
    void Give(std::uint64_t bytes);

    const std::uint64_t bytes_;
    mutable std::mutex mutex_;
    std::condition_variable freed_;
    std::uint64_t inUse_ = 0;
    std::uint64_t mostInUse_ = 0;
    std::uint64_t nextTicket_ = 0;  // the turn the next request gets
    std::uint64_t serving_ = 0;     // the turn that may take its bytes now
};

// The program's decode budget: the picture budget's memory
// (DefaultPictureBudget().bytes), shared by every decode of the process.
DecodeBudget& ProgramDecodeBudget();

// The most a decode of a picture with this header holds at once, decoding
// `decodedPixels` pixels (a JPEG decoded at a DCT scale, a BMP shrunk as it
// is read, or the whole picture) and handing on `outPixels`: the
// decoder's own buffers, the picture it decodes into, a copy converted to
// the screen's format, and the picture handed on.
std::uint64_t DecodeMemory(const PictureHeader& header, std::uint64_t decodedPixels, std::uint64_t outPixels);

}  // namespace marlowen
