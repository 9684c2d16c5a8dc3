#pragma once

// Small files for the setups window's tests: pictures that pass or fail the
// completeness check by their last bytes.

#include <fstream>
#include <string>
#include <vector>

#include "../support/program_fixture.h"

namespace marlowen::testing {

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A JPG that ends with its end-of-image marker, or one cut short.
inline void WriteJpg(const std::string& path, bool complete)
{
    WriteBytes(path, complete ? std::string("\xFF\xD8\x00\x00\xFF\xD9", 6) : std::string("\xFF\xD8\x00\x00\x12", 5));
}

// A GIF that ends with a block terminator and the trailer.
inline void WriteGif(const std::string& path, bool complete)
{
    WriteBytes(path, complete ? std::string("GIF89a\x00\x3B", 8) : std::string("GIF89a\x01\x3B", 8));
}

// The names of the setups list, in order.
inline std::vector<std::string> Names(const Form3& f3)
{
    std::vector<std::string> names;
    for (int i = 0; i < f3.List1->ListCount(); ++i)
        names.push_back(f3.List1->List(i));
    return names;
}

}  // namespace marlowen::testing
