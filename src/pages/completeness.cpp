/*
 * Judges a file by its last two bytes: they are read first, whatever the type, and only then does
 * the name's ending choose what they must be.
 */
#include "pages/completeness.h"

#include <cctype>
#include <cstdio>

#include "platform/regular_file.h"

namespace marlowen {

namespace {

std::string UpperEnding(const std::string& path)
{
    // A shorter path is kept whole, as size() - 4 would wrap round.
    std::string ending = path.size() >= 4 ? path.substr(path.size() - 4) : path;
    for (char& c : ending)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ending;
}

bool ReadLastTwoBytes(const std::string& path, unsigned char& b0, unsigned char& b1)
{
    FILE* f = OpenRegularFileStream(path);
    if (!f)
        return false;
    unsigned char b[2];
    // With fewer than two bytes the seek would land before the start and fails, so the read is
    // skipped.
    const bool ok = std::fseek(f, -2, SEEK_END) == 0 && std::fread(b, 1, 2, f) == 2;
    std::fclose(f);
    if (ok) {
        b0 = b[0];
        b1 = b[1];
    }
    return ok;
}

}  // namespace

bool IsImageComplete(const std::string& path)
{
    unsigned char b0 = 0, b1 = 0;
    if (!ReadLastTwoBytes(path, b0, b1))
        return false;

    const std::string ending = UpperEnding(path);
    if (ending == ".GIF")
        return b0 == 0x00 && b1 == 0x3B;
    if (ending == ".JPG")
        return b0 == 0xFF && b1 == 0xD9;
    return ending == ".BMP" || ending == ".ERR";
}

}  // namespace marlowen
