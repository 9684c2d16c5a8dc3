#pragma once

// Small real pictures of the formats people have today, made at run time
// by the encoders their files come from (ImageMagick, cwebp, heif-enc), and
// the damaged forms the completeness check must refuse. An encoder that is
// missing or fails is the test's failure, never a skip.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace marlowen::testing {

enum class Made {
    Jpeg,                 // a baseline JPEG, whatever its name's ending
    JpegCutShort,         // the same JPEG without its last two bytes (FF D9)
    Png,                  // an RGB PNG
    PngCutBeforeIend,     // the same PNG without its IEND chunk
    Webp,                 // a lossy WebP
    WebpWrongRiffLength,  // its RIFF length claims 8 bytes more than the file holds
    Heic,                 // an HEVC HEIF, as phones write them
    Avif,                 // an AV1 HEIF
};

namespace made_detail {

inline std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

inline void Run(const std::string& command)
{
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0)
        throw std::runtime_error("failed: " + command);
}

inline std::vector<char> Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void Write(const std::string& path, const std::vector<char>& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace made_detail

// Writes a 32 x 24 picture of one colour ("#rrggbb") at `path`, of the
// format `kind` says, whatever the path's ending. Returns `path`.
inline std::string MakePicture(Made kind, const std::string& path, const std::string& colour = "#d02030")
{
    using namespace made_detail;
    const std::string source = path + ".source.png";
    Run("convert -size 32x24 " + Quoted("xc:" + colour) + " -depth 8 " + Quoted("PNG24:" + source));
    switch (kind) {
    case Made::Jpeg:
    case Made::JpegCutShort: Run("convert " + Quoted(source) + " -quality 95 " + Quoted("JPEG:" + path)); break;
    case Made::Png:
    case Made::PngCutBeforeIend: Run("cp " + Quoted(source) + " " + Quoted(path)); break;
    case Made::Webp:
    case Made::WebpWrongRiffLength: Run("cwebp -quiet -q 95 " + Quoted(source) + " -o " + Quoted(path)); break;
    case Made::Heic: Run("heif-enc -q 90 " + Quoted(source) + " -o " + Quoted(path + ".heic")); break;
    case Made::Avif: Run("heif-enc -A -q 90 " + Quoted(source) + " -o " + Quoted(path + ".avif")); break;
    }
    std::filesystem::remove(source);
    // heif-enc chooses its container by the output's ending: the picture
    // is made under the format's own ending and then given its name.
    if (kind == Made::Heic || kind == Made::Avif)
        std::filesystem::rename(path + (kind == Made::Heic ? ".heic" : ".avif"), path);

    std::vector<char> bytes = Read(path);
    if (kind == Made::JpegCutShort) {
        if (bytes.size() < 4)
            throw std::runtime_error("no JPEG at " + path);
        bytes.resize(bytes.size() - 2);
        Write(path, bytes);
    } else if (kind == Made::PngCutBeforeIend) {
        // The IEND chunk is the file's last 12 bytes.
        if (bytes.size() < 20)
            throw std::runtime_error("no PNG at " + path);
        bytes.resize(bytes.size() - 12);
        Write(path, bytes);
    } else if (kind == Made::WebpWrongRiffLength) {
        if (bytes.size() < 12)
            throw std::runtime_error("no WebP at " + path);
        std::uint32_t length = 0;
        for (int i = 0; i < 4; ++i)
            length |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[4 + i])) << (8 * i);
        length += 8;
        for (int i = 0; i < 4; ++i)
            bytes[4 + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
        Write(path, bytes);
    }
    return path;
}

}  // namespace marlowen::testing
