// Pages of pictures in every format the program reads, made by the formats'
// own tools: upright as each file says and as sharp as an area-averaged
// shrink of the format's own decode, transparent parts on black as a
// GIF's are.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <cmath>
#include <map>
#include <ostream>
#include <string>

#include "format_pictures.h"
#include "formats/picture_loader.h"
#include "pages/page_picture.h"
#include "photo_fixture.h"

namespace marlowen {
namespace {

using namespace formatpictures;

struct PageCase {
    const char* name;
    std::string (*make)(const std::string& path);
    QSize upright;
    QSize page;  // a whole number of picture pixels behind each page pixel
};

const PageCase kCases[] = {
    // A 12-megapixel phone photograph held upright, stored sideways with
    // its EXIF orientation, named as some cameras name them.
    {"IMG_0001.jpeg", [](const std::string& p) { return WriteJpeg(p, PhotoScene(3000, 4000), 6, 92); },
     {3000, 4000}, {150, 200}},
    {"Screenshot.png", [](const std::string& p) { return WritePng(p, PhotoScene(2400, 1600)); },
     {2400, 1600}, {150, 100}},
    {"download.webp", [](const std::string& p) { return WriteWebp(p, PhotoScene(4000, 3000), WebpKind::Lossy, 90); },
     {4000, 3000}, {200, 150}},
    {"sticker.webp",
     [](const std::string& p) { return WriteWebp(p, PhotoSceneWithAlpha(1600, 1200), WebpKind::Lossless); },
     {1600, 1200}, {200, 150}},
    // A phone's 12-megapixel HEIC portrait: stored sideways, turned by its
    // container.
    {"IMG_0002.HEIC",
     [](const std::string& p) { return WriteHeic(p, PhotoScene(3024, 4032), {90, false, 6, HeifTurn::Container}); },
     {3024, 4032}, {189, 252}},
    {"cut-out.avif", [](const std::string& p) { return WriteAvif(p, PhotoSceneWithAlpha(2400, 1800), 90); },
     {2400, 1800}, {200, 150}},
};

void PrintTo(const PageCase& c, std::ostream* out) { *out << c.name; }

// The page's colour around a picture, and what a picture's transparent
// parts show.
constexpr QRgb kPageBackground = 0xFFFFFFFFu;
constexpr QRgb kUnderTransparent = 0xFF000000u;

// A case's file and the page its format's own decoder makes of it, made
// once in a process (repeated runs check the program's pages again).
struct Made {
    std::string path;
    std::string error;
    QImage expected;
};
const Made& MadeFor(const PageCase& c)
{
    static QTemporaryDir dir;
    static std::map<std::string, Made> made;
    auto it = made.find(c.name);
    if (it != made.end())
        return it->second;
    Made m;
    m.path = QDir(dir.path()).filePath(c.name).toStdString();
    m.error = c.make(m.path);
    if (m.error.empty()) {
        const QImage original = ReferenceDecode(m.path, &m.error);
        if (m.error.empty() && original.size() != c.upright)
            m.error = "the format's own decoder gives another size";
        if (m.error.empty())
            m.expected = AreaAverage(Flatten(original, kUnderTransparent), c.page.width(), c.page.height());
    }
    return made.emplace(c.name, std::move(m)).first->second;
}

class FormatPage : public ::testing::TestWithParam<PageCase> {};

// The decoder's size, then the page: upright, and as sharp as the
// area-averaged shrink of the format's own decode.
TEST_P(FormatPage, IsUprightAndSharp)
{
    const PageCase& c = GetParam();
    const Made& m = MadeFor(c);
    ASSERT_EQ(m.error, "");

    EXPECT_EQ(PictureSize(m.path), c.upright);
    PictureFailure failure;
    const QImage scaled = ReadPictureScaled(m.path, c.page, &failure);
    EXPECT_FALSE(failure.Failed()) << DescribePictureFailure(failure);
    ASSERT_FALSE(scaled.isNull());
    // The decode covers the page, upright.
    EXPECT_GE(scaled.width(), c.page.width());
    EXPECT_GE(scaled.height(), c.page.height());
    EXPECT_NEAR(scaled.width() * c.upright.height() / c.upright.width(), scaled.height(), 1);

    const QImage page = RenderPage(m.path, {c.page, 1.0, false, kPageBackground});
    ASSERT_EQ(page.size(), c.page);
    EXPECT_EQ(UprightSceneFault(page), "");
    const double psnr = Psnr(page.convertToFormat(QImage::Format_RGB32), m.expected);
    EXPECT_GE(psnr, 40.0);
    RecordProperty("psnr", std::to_string(psnr));
}

std::string CaseName(const ::testing::TestParamInfo<PageCase>& info)
{
    std::string name;
    for (const char* p = info.param.name; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, FormatPage, ::testing::ValuesIn(kCases), CaseName);

}  // namespace
}  // namespace marlowen
