// Small helpers of the GIF tests: a temporary folder, and code streams
// written code by code at the widths the decoder will read them.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "gif_builder.h"

namespace marlowen::giftest {

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes.
class TempDir {
public:
    TempDir() {
        std::random_device random;
        m_path = std::filesystem::temp_directory_path() / ("marlowen-gif-" + std::to_string(random()));
        std::filesystem::create_directories(m_path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string path() const { return m_path.string(); }
    std::string Write(const std::string& name, const Bytes& bytes) const {
        const auto file = m_path / name;
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return file.string();
    }

private:
    std::filesystem::path m_path;
};

// Packs the codes at the widths a decoder reads them: the first code is
// dropped unread, a first code after a clear adds no table entry, every
// other data code adds one and widens the codes when the table needs it.
inline Bytes WriteCodes(int minCodeSize, const std::vector<int>& codes) {
    CodeWriter out;
    const int clear = 1 << minCodeSize;
    int width = minCodeSize + 1;
    int next = clear + 2;
    bool first = true;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const int code = codes[i];
        out.Put(static_cast<std::uint32_t>(code), width);
        if (i == 0 || code == clear + 1) continue;
        if (first) {
            first = false;
        } else if (code == clear) {
            first = true;
            width = minCodeSize + 1;
            next = clear + 2;
        } else {
            ++next;
            if (next > (1 << width) - 1 && width < 12) ++width;
        }
    }
    return out.Finish();
}

}  // namespace marlowen::giftest
