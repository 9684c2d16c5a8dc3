// The table of loaders: which loader a name goes to, and which one a
// file's first bytes are recognised by.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "formats/format_loader.h"

namespace marlowen {
namespace {

PictureFormat FormatNamed(const std::string& name)
{
    const FormatLoader* loader = LoaderNamed(name);
    return loader ? loader->Format() : PictureFormat::Unknown;
}

TEST(FormatTable, NamesGoToTheirFormatWithoutRegardToCase)
{
    const struct {
        const char* name;
        PictureFormat format;
    } cases[] = {
        {"IMG_2041.JPG", PictureFormat::Jpeg},
        {"beach.jpeg", PictureFormat::Jpeg},
        {"scan.JPE", PictureFormat::Jpeg},
        {"download.JfIf", PictureFormat::Jpeg},
        {"/home/a/Pictures/x.jpg", PictureFormat::Jpeg},
        {"anim.gif", PictureFormat::Gif},
        {"old.BMP", PictureFormat::Bmp},
        {".jpg", PictureFormat::Jpeg},
        {"notes.txt", PictureFormat::Unknown},
        {"jpg", PictureFormat::Unknown},           // no dot: no ending
        {"x.jpeg.txt", PictureFormat::Unknown},    // the last ending decides
        {"x.jpgx", PictureFormat::Unknown},
        {"x.jp", PictureFormat::Unknown},
        {"", PictureFormat::Unknown},
        {"none.err", PictureFormat::Unknown},      // the fallback picture is no format
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatNamed(c.name), c.format) << c.name;
}

TEST(FormatTable, FirstBytesAreRecognisedByTheirLoader)
{
    const struct {
        std::vector<std::uint8_t> start;
        PictureFormat format;
    } cases[] = {
        {{0xFF, 0xD8, 0xFF, 0xE0}, PictureFormat::Jpeg},
        {{0xFF, 0xD8}, PictureFormat::Jpeg},
        {{0xFF}, PictureFormat::Unknown},
        {{'B', 'M', 0, 0}, PictureFormat::Bmp},
        {{'G', 'I', 'F', '8', '9', 'a'}, PictureFormat::Gif},
        {{'G', 'I', 'F', '7'}, PictureFormat::Unknown},
        {{'G', 'I', 'F'}, PictureFormat::Unknown},
        {{}, PictureFormat::Unknown},
        {{'h', 'e', 'l', 'l', 'o'}, PictureFormat::Unknown},
    };
    for (const auto& c : cases) {
        const FormatLoader* loader = LoaderRecognising(c.start.data(), c.start.size());
        EXPECT_EQ(loader ? loader->Format() : PictureFormat::Unknown, c.format) << c.start.size() << " bytes";
    }
}

TEST(FormatTable, EveryLoaderIsFoundByItsFormatAndItsEndings)
{
    for (const FormatLoader* loader : FormatLoaders()) {
        EXPECT_EQ(LoaderOf(loader->Format()), loader) << loader->Name();
        EXPECT_FALSE(loader->Endings().empty()) << loader->Name();
        for (std::string_view ending : loader->Endings())
            EXPECT_EQ(LoaderNamed("picture" + std::string(ending)), loader) << ending;
        EXPECT_EQ(loader->MediaType().substr(0, 6), "image/") << loader->Name();
    }
    EXPECT_EQ(LoaderOf(PictureFormat::Unknown), nullptr);
    EXPECT_EQ(LoaderOf(PictureFormat::Other), nullptr);
}

TEST(FormatTable, UprightSizeTurnsTheStoredSizeForSidewaysOrientations)
{
    for (int orientation = 1; orientation <= 8; ++orientation) {
        PictureHeader header;
        header.width = 4000;
        header.height = 3000;
        header.orientation = orientation;
        EXPECT_EQ(UprightSize(header), orientation >= 5 ? QSize(3000, 4000) : QSize(4000, 3000)) << orientation;
    }
}

}  // namespace
}  // namespace marlowen
