#pragma once

// A folder tree built on disk for one test, removed afterwards, with image
// files whose endings pass or fail the completeness check.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace marlowen::test {

class TempTree {
public:
    TempTree()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "scan-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        root_ = pattern;
    }
    ~TempTree()
    {
        // Folders made unreadable by a test must be opened again first.
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(
                 root_, std::filesystem::directory_options::skip_permission_denied, ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_directory(ec) && !it->is_symlink(ec))
                chmod(it->path().c_str(), 0755);
        }
        chmod(root_.c_str(), 0755);
        std::filesystem::remove_all(root_, ec);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    // The root without a trailing separator.
    const std::string& Root() const { return root_; }
    std::string Path(const std::string& relative) const { return root_ + "/" + relative; }

    void Folder(const std::string& relative) const { std::filesystem::create_directories(Path(relative)); }

    void File(const std::string& relative, const std::string& bytes) const
    {
        const std::filesystem::path path = Path(relative);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }

    // Image files of `size` bytes that pass the completeness check.
    void Image(const std::string& relative, size_t size = 64) const { File(relative, ImageBytes(relative, size)); }

    static std::string ImageBytes(const std::string& name, size_t size)
    {
        std::string bytes(size, 'x');
        const std::string ending = name.size() >= 4 ? name.substr(name.size() - 4) : name;
        if (size >= 2 && (ending == ".jpg" || ending == ".JPG" || ending == ".Jpg")) {
            bytes[size - 2] = '\xFF';
            bytes[size - 1] = '\xD9';
        } else if (size >= 2 && (ending == ".gif" || ending == ".GIF" || ending == ".Gif")) {
            bytes[size - 2] = '\x00';
            bytes[size - 1] = '\x3B';
        }
        return bytes;
    }

private:
    std::string root_;
};

}  // namespace marlowen::test
