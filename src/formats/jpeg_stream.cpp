#include "formats/jpeg_stream.h"

#include <algorithm>
#include <cstring>

namespace marlowen {

namespace {

// Segments the decoder is given: all but comments and application data.
// Before the first scan the JFIF (APP0) and Adobe (APP14) segments stay,
// for they tell the decoder the picture's colours.
bool KeptSegment(int marker, bool scanSeen)
{
    if (marker == 0xFE)
        return false;
    if (marker >= 0xE0 && marker <= 0xEF)
        return !scanSeen && (marker == 0xE0 || marker == 0xEE);
    return true;
}

constexpr std::size_t kChunk = 16 * 1024;

}  // namespace

JpegDecoderStream::JpegDecoderStream(ByteSource& source, std::uint64_t limit) : in_(source, 0), limit_(limit)
{
    made_.reserve(kChunk + 8);
}

std::size_t JpegDecoderStream::Read(std::uint8_t* buffer, std::size_t count)
{
    std::size_t given = 0;
    while (given < count) {
        if (madeAt_ == made_.size()) {
            made_.clear();
            madeAt_ = 0;
            if (state_ == State::End)
                break;
            Produce();
            continue;
        }
        const std::size_t n = std::min(count - given, made_.size() - madeAt_);
        std::copy_n(made_.data() + madeAt_, n, buffer + given);
        madeAt_ += n;
        given += n;
    }
    return given;
}

void JpegDecoderStream::Emit(int byte)
{
    if (given_ >= limit_)
        return;  // Produce ends the stream
    made_.push_back(static_cast<std::uint8_t>(byte));
    ++given_;
}

std::size_t JpegDecoderStream::Room() const
{
    return static_cast<std::size_t>(std::min<std::uint64_t>(kChunk - std::min(kChunk, made_.size()), limit_ - given_));
}

void JpegDecoderStream::Give(const std::uint8_t* data, std::size_t count)
{
    made_.insert(made_.end(), data, data + count);
    given_ += count;
}

void JpegDecoderStream::Produce()
{
    while (made_.size() < kChunk && state_ != State::End && given_ < limit_) {
        switch (state_) {
        case State::Copy: {
            if (copy_ == 0) {
                state_ = afterCopy_;
                break;
            }
            const std::uint8_t* data = nullptr;
            const std::size_t n = std::min<std::uint64_t>(Room(), std::min<std::uint64_t>(copy_, in_.Peek(data)));
            if (n == 0) {
                state_ = State::End;
                break;
            }
            Give(data, n);
            in_.Take(n);
            copy_ -= n;
            break;
        }
        case State::Entropy: {
            // Data up to the next FF goes as it is.
            const std::uint8_t* data = nullptr;
            const std::size_t n = std::min<std::uint64_t>(Room(), in_.Peek(data));
            if (n == 0) {
                state_ = State::End;
                break;
            }
            const auto* ff = static_cast<const std::uint8_t*>(std::memchr(data, 0xFF, n));
            const std::size_t run = ff ? static_cast<std::size_t>(ff - data) : n;
            Give(data, run);
            in_.Take(run);
            if (!ff || made_.size() >= kChunk || given_ >= limit_)
                break;
            in_.Byte();  // the FF
            int m = in_.Byte();
            while (m == 0xFF)
                m = in_.Byte();  // fill bytes
            if (m < 0) {
                state_ = State::End;
            } else if (m == 0x00 || (m >= 0xD0 && m <= 0xD7)) {
                Emit(0xFF);  // a stuffed byte or a restart marker: still data
                Emit(m);
            } else {
                Marker(m);
            }
            break;
        }
        case State::Markers: {
            // Bytes between segments are passed over, as the decoder does;
            // they count as given, so that a hole of zeros ends the stream.
            const std::uint64_t from = in_.Position();
            const std::uint64_t room = limit_ - given_;
            const bool found = in_.SkipPastFF(from > UINT64_MAX - room ? UINT64_MAX : from + room);
            given_ += in_.Position() - from - (found ? 1 : 0);
            if (!found) {
                state_ = State::End;
                break;
            }
            int m = in_.Byte();
            while (m == 0xFF)
                m = in_.Byte();
            if (m < 0)
                state_ = State::End;
            else if (m != 0x00)
                Marker(m);
            break;
        }
        case State::End:
            break;
        }
    }
    if (given_ >= limit_)
        state_ = State::End;
}

void JpegDecoderStream::Marker(int marker)
{
    if (marker == 0xD8 || marker == 0xD9 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
        Emit(0xFF);
        Emit(marker);
        state_ = marker == 0xD9 ? State::End : State::Markers;
        return;
    }
    const int length = in_.Word();
    if (length < 0) {
        state_ = State::End;
        return;
    }
    if (length >= 2 && !KeptSegment(marker, scanSeen_)) {
        in_.Skip(static_cast<std::uint64_t>(length) - 2);
        left_ += static_cast<std::uint64_t>(length) + 2;
        state_ = State::Markers;
        return;
    }
    Emit(0xFF);
    Emit(marker);
    Emit(length >> 8);
    Emit(length & 0xFF);
    if (length < 2) {
        state_ = State::End;  // the decoder refuses it
        return;
    }
    if (marker == 0xDA)
        scanSeen_ = true;
    copy_ = static_cast<std::uint64_t>(length) - 2;
    afterCopy_ = marker == 0xDA ? State::Entropy : State::Markers;
    if (state_ != State::End)
        state_ = State::Copy;
}

}  // namespace marlowen
