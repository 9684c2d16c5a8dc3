// HEIC and AVIF: the program's own walk through the boxes (which picture,
// what size, which way up, what it costs, where it stops), the
// completeness check, and real files made at run time by libheif's encoder
// and heif-enc, read through the picture reading every page uses.

#include <gtest/gtest.h>
#include <libheif/heif.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "formats/completeness.h"
#include "formats/format_loader.h"
#include "formats/heif_format.h"
#include "formats/picture_header.h"
#include "formats/picture_loader.h"
#include "formats/toolkit_reading.h"
#include "../pages/photo_fixture.h"

namespace marlowen {
namespace {

using Bytes = std::vector<std::uint8_t>;

void Put(Bytes& b, std::uint64_t v, int count)
{
    for (int i = count - 1; i >= 0; --i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

Bytes Type(const char* type)
{
    return Bytes(type, type + 4);
}

Bytes Box(const char* type, const Bytes& payload)
{
    Bytes b;
    Put(b, 8 + payload.size(), 4);
    return Cat({b, Type(type), payload});
}

// The same box with a 64-bit size.
Bytes LargeBox(const char* type, const Bytes& payload)
{
    Bytes b;
    Put(b, 1, 4);
    Bytes large;
    Put(large, 16 + payload.size(), 8);
    return Cat({b, Type(type), large, payload});
}

Bytes Full(const char* type, int version, std::uint32_t flags, const Bytes& payload)
{
    Bytes head;
    Put(head, static_cast<std::uint64_t>(version) << 24 | flags, 4);
    return Box(type, Cat({head, payload}));
}

Bytes Ispe(std::uint32_t w, std::uint32_t h)
{
    Bytes p;
    Put(p, w, 4);
    Put(p, h, 4);
    return Full("ispe", 0, 0, p);
}

Bytes Irot(int anticlockwiseQuarters)
{
    return Box("irot", {static_cast<std::uint8_t>(anticlockwiseQuarters)});
}

Bytes Imir(int axis)
{
    return Box("imir", {static_cast<std::uint8_t>(axis)});
}

Bytes Clap(std::uint32_t w, std::uint32_t h)
{
    Bytes p;
    for (std::uint32_t v : {w, 1u, h, 1u, 0u, 1u, 0u, 1u})
        Put(p, v, 4);
    return Box("clap", p);
}

// An HEVC configuration: 4:2:0 (chroma 1) at `bits`, and the parameter set
// arrays `arrays` (already laid out) after it.
Bytes HvcC(int chroma = 1, int bits = 8, const Bytes& arrays = {0})
{
    Bytes p = {1, 1, 0x60, 0, 0, 0, 0x90, 0, 0, 0, 0, 0, 90, 0xF0, 0, 0xFC};
    p.push_back(static_cast<std::uint8_t>(0xFC | chroma));
    p.push_back(static_cast<std::uint8_t>(0xF8 | (bits - 8)));
    p.push_back(static_cast<std::uint8_t>(0xF8 | (bits - 8)));
    Put(p, 0, 2);
    p.push_back(0x0F);
    return Box("hvcC", Cat({p, arrays}));
}

Bytes Av1C()
{
    return Box("av1C", {0x81, 0x00, 0x0C, 0x00});
}

Bytes AlphaAux()
{
    const char urn[] = "urn:mpeg:hevc:2015:auxid:1";
    return Full("auxC", 0, 0, Bytes(urn, urn + sizeof urn));
}

// A reference box of iref version 0.
Bytes Reference(const char* type, std::uint32_t from, const std::vector<std::uint32_t>& to)
{
    Bytes p;
    Put(p, from, 2);
    Put(p, to.size(), 2);
    for (std::uint32_t id : to)
        Put(p, id, 2);
    return Box(type, p);
}

struct Item {
    std::uint32_t id = 1;
    const char* type = "hvc1";
    std::vector<int> properties;  // 1-based, in the order they apply
    std::uint32_t dataBytes = 64;  // its data in the 'mdat'
    Bytes data = {};               // what that data is, when it matters
};

struct Spec {
    std::vector<const char*> brands = {"heic", "mif1", "heic"};  // major, then compatible
    std::vector<Bytes> properties;
    std::vector<Item> items;
    std::uint32_t primary = 1;
    std::vector<Bytes> references;
    const char* handler = "pict";
    std::vector<Bytes> extraMeta;  // more boxes inside the 'meta'
    std::vector<Bytes> beforeMeta;  // top-level boxes between 'ftyp' and 'meta'
    bool largeMeta = false;
    bool largeMdat = false;
    bool openEndedMdat = false;  // a size of 0: to the end of the file
};

Bytes Ftyp(const std::vector<const char*>& brands)
{
    Bytes p = Type(brands[0]);
    Put(p, 0, 4);
    for (std::size_t i = 1; i < brands.size(); ++i)
        p = Cat({p, Type(brands[i])});
    return Box("ftyp", p);
}

Bytes Meta(const Spec& s, std::uint64_t dataAt)
{
    Bytes hdlr;
    Put(hdlr, 0, 4);
    hdlr = Cat({hdlr, Type(s.handler), Bytes(13, 0)});
    Bytes pitm;
    Put(pitm, s.primary, 2);
    Bytes infos;
    Put(infos, s.items.size(), 2);
    Bytes locs = {0x44, 0x00};
    Put(locs, s.items.size(), 2);
    Bytes assoc;
    Put(assoc, s.items.size(), 4);
    std::uint64_t at = dataAt;
    for (Item item : s.items) {
        if (!item.data.empty())
            item.dataBytes = static_cast<std::uint32_t>(item.data.size());
        Bytes infe;
        Put(infe, item.id, 2);
        Put(infe, 0, 2);
        infe = Cat({infe, Type(item.type), Bytes{0}});
        infos = Cat({infos, Full("infe", 2, 0, infe)});
        Put(locs, item.id, 2);
        Put(locs, 0, 2);  // data reference
        Put(locs, 1, 2);  // one extent
        Put(locs, at, 4);
        Put(locs, item.dataBytes, 4);
        at += item.dataBytes;
        Put(assoc, item.id, 2);
        Put(assoc, item.properties.size(), 1);
        for (int p : item.properties)
            Put(assoc, static_cast<std::uint64_t>(p), 1);
    }
    Bytes ipco;
    for (const Bytes& p : s.properties)
        ipco = Cat({ipco, p});
    Bytes iref;
    for (const Bytes& r : s.references)
        iref = Cat({iref, r});
    Bytes children = Cat({Full("hdlr", 0, 0, hdlr), Full("pitm", 0, 0, pitm), Full("iinf", 0, 0, infos),
                          Full("iloc", 0, 0, locs),
                          Box("iprp", Cat({Box("ipco", ipco), Full("ipma", 0, 0, assoc)}))});
    if (!s.references.empty())
        children = Cat({children, Full("iref", 0, 0, iref)});
    for (const Bytes& b : s.extraMeta)
        children = Cat({children, b});
    Bytes version;
    Put(version, 0, 4);
    return s.largeMeta ? LargeBox("meta", Cat({version, children})) : Box("meta", Cat({version, children}));
}

Bytes Build(const Spec& s)
{
    const Bytes ftyp = Ftyp(s.brands);
    Bytes before;
    for (const Bytes& b : s.beforeMeta)
        before = Cat({before, b});
    Bytes payload;
    for (const Item& item : s.items) {
        if (!item.data.empty()) {
            payload.insert(payload.end(), item.data.begin(), item.data.end());
            continue;
        }
        for (std::uint32_t i = 0; i < item.dataBytes; ++i)
            payload.push_back(static_cast<std::uint8_t>(payload.size() * 7));
    }
    const std::uint64_t mdatHeader = s.largeMdat ? 16 : 8;
    // The meta's length does not depend on where the data lies.
    const std::uint64_t dataAt = ftyp.size() + before.size() + Meta(s, 0).size() + mdatHeader;
    const Bytes meta = Meta(s, dataAt);
    Bytes mdat;
    if (s.openEndedMdat) {
        Put(mdat, 0, 4);
        mdat = Cat({mdat, Type("mdat"), payload});
    } else {
        mdat = s.largeMdat ? LargeBox("mdat", payload) : Box("mdat", payload);
    }
    return Cat({ftyp, before, meta, mdat});
}

// One 4032 x 3024 HEVC picture: properties 1 (ispe), 2 (hvcC), then `more`.
Spec Photo(std::vector<Bytes> more = {}, std::vector<int> order = {})
{
    Spec s;
    s.properties = {Ispe(4032, 3024), HvcC()};
    for (Bytes& b : more)
        s.properties.push_back(std::move(b));
    Item item;
    item.properties = {1, 2};
    item.properties.insert(item.properties.end(), order.begin(), order.end());
    s.items = {item};
    return s;
}

// Counts what is read.
class CountingSource final : public ByteSource {
public:
    explicit CountingSource(const Bytes& bytes) : inner_(bytes.data(), bytes.size()) {}
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) override
    {
        ++reads;
        const std::size_t got = inner_.ReadAt(offset, buffer, count);
        read += got;
        return got;
    }
    std::uint64_t Size() override { return inner_.Size(); }
    std::uint64_t read = 0;
    std::uint64_t reads = 0;

private:
    MemoryByteSource inner_;
};

PictureHeader Header(const Bytes& file, const PictureBudget& budget = {})
{
    MemoryByteSource source(file.data(), file.size());
    return ReadHeifHeader(source, budget);
}

bool Complete(const Bytes& file)
{
    MemoryByteSource source(file.data(), file.size());
    return IsHeifComplete(source);
}

TEST(HeifHeader, SizeAndOrientationFromTheBoxes)
{
    const struct {
        const char* what;
        Spec spec;
        std::int64_t width, height;  // stored
        int orientation;
        QSize upright;
    } cases[] = {
        {"plain", Photo(), 4032, 3024, 1, {4032, 3024}},
        {"a quarter turn anticlockwise", Photo({Irot(1)}, {3}), 4032, 3024, 8, {3024, 4032}},
        {"three quarters anticlockwise", Photo({Irot(3)}, {3}), 4032, 3024, 6, {3024, 4032}},
        {"a half turn", Photo({Irot(2)}, {3}), 4032, 3024, 3, {4032, 3024}},
        {"mirrored left to right", Photo({Imir(1)}, {3}), 4032, 3024, 2, {4032, 3024}},
        {"mirrored top to bottom", Photo({Imir(0)}, {3}), 4032, 3024, 4, {4032, 3024}},
        {"turned anticlockwise, then mirrored left to right", Photo({Irot(1), Imir(1)}, {3, 4}), 4032, 3024, 7,
         {3024, 4032}},
        {"mirrored left to right, then turned anticlockwise", Photo({Irot(1), Imir(1)}, {4, 3}), 4032, 3024, 5,
         {3024, 4032}},
        {"turned anticlockwise, then mirrored top to bottom", Photo({Irot(1), Imir(0)}, {3, 4}), 4032, 3024, 5,
         {3024, 4032}},
        {"turned clockwise, then mirrored left to right", Photo({Irot(3), Imir(1)}, {3, 4}), 4032, 3024, 5,
         {3024, 4032}},
        {"turned clockwise, then mirrored top to bottom", Photo({Irot(3), Imir(0)}, {3, 4}), 4032, 3024, 7,
         {3024, 4032}},
        {"cropped", Photo({Clap(4000, 3000)}, {3}), 4000, 3000, 1, {4000, 3000}},
        {"cropped, then turned", Photo({Clap(4000, 3000), Irot(1)}, {3, 4}), 4000, 3000, 8, {3000, 4000}},
        {"turned, then cropped", Photo({Irot(1), Clap(3000, 4000)}, {3, 4}), 4000, 3000, 8, {3000, 4000}},
    };
    for (const auto& c : cases) {
        const PictureHeader h = Header(Build(c.spec));
        EXPECT_EQ(h.format, PictureFormat::Heif) << c.what;
        EXPECT_EQ(h.fault, HeaderFault::None) << c.what;
        EXPECT_EQ(h.width, c.width) << c.what;
        EXPECT_EQ(h.height, c.height) << c.what;
        EXPECT_EQ(h.orientation, c.orientation) << c.what;
        EXPECT_EQ(UprightSize(h), c.upright) << c.what;
    }
}

TEST(HeifHeader, ThePrimaryItemIsThePicture)
{
    Spec s;
    s.properties = {Ispe(1000, 800), HvcC(), Ispe(640, 480)};
    s.items = {{1, "hvc1", {1, 2}}, {2, "hvc1", {3, 2}}};
    s.primary = 2;
    PictureHeader h = Header(Build(s));
    EXPECT_EQ(h.width, 640);
    EXPECT_EQ(h.height, 480);
    s.primary = 1;
    h = Header(Build(s));
    EXPECT_EQ(h.width, 1000);
    EXPECT_EQ(h.height, 800);
    // A primary item that is not there, or no primary item at all.
    s.primary = 3;
    EXPECT_EQ(Header(Build(s)).fault, HeaderFault::Damaged);
}

// A phone's 12-megapixel photograph: a grid of 8 x 6 tiles of 512 x 512.
Spec Grid(std::uint32_t width, std::uint32_t height, int tiles)
{
    Spec s;
    s.properties = {Ispe(width, height), Ispe(512, 512), HvcC()};
    Item grid{1, "grid", {1}, 8};
    s.items = {grid};
    std::vector<std::uint32_t> ids;
    for (int i = 0; i < tiles; ++i) {
        s.items.push_back({static_cast<std::uint32_t>(100 + i), "hvc1", {2, 3}, 16});
        ids.push_back(static_cast<std::uint32_t>(100 + i));
    }
    s.references = {Reference("dimg", 1, ids)};
    return s;
}

TEST(HeifHeader, AGridHasTheGridsSize)
{
    const PictureHeader h = Header(Build(Grid(4032, 3024, 48)));
    EXPECT_EQ(h.format, PictureFormat::Heif);
    EXPECT_EQ(h.fault, HeaderFault::None);
    EXPECT_EQ(h.width, 4032);
    EXPECT_EQ(h.height, 3024);
    // A grid without tiles is no picture.
    Spec empty = Grid(4032, 3024, 0);
    empty.references.clear();
    EXPECT_EQ(Header(Build(empty)).fault, HeaderFault::Damaged);
}

TEST(HeifHeader, TheCodingOfThePictureTellsAvifFromHeic)
{
    const struct {
        const char* what;
        std::vector<const char*> brands;
        const char* coding;
        PictureFormat format;
    } cases[] = {
        {"an AVIF", {"avif", "mif1", "avif", "miaf"}, "av01", PictureFormat::Avif},
        {"structural brands alone, AV1-coded", {"mif1", "mif1", "miaf"}, "av01", PictureFormat::Avif},
        {"structural brands alone, HEVC-coded", {"mif1", "mif1"}, "hvc1", PictureFormat::Heif},
        {"a HEIC", {"heic", "mif1", "heic"}, "hvc1", PictureFormat::Heif},
    };
    for (const auto& c : cases) {
        Spec s;
        s.brands = c.brands;
        s.properties = {Ispe(640, 480), std::string(c.coding) == "av01" ? Av1C() : HvcC()};
        s.items = {{1, c.coding, {1, 2}}};
        const Bytes file = Build(s);
        EXPECT_EQ(Header(file).format, c.format) << c.what;
        // The table's header reading keeps what the loader found inside.
        MemoryByteSource source(file.data(), file.size());
        EXPECT_EQ(ReadPictureHeader(source).format, c.format) << c.what;
    }
}

TEST(HeifHeader, BrandsAreRecognisedByTheirLoader)
{
    const struct {
        std::vector<const char*> brands;
        PictureFormat format;
    } cases[] = {
        {{"heic", "mif1", "heic"}, PictureFormat::Heif},
        {{"heix", "mif1"}, PictureFormat::Heif},
        {{"mif1", "heim"}, PictureFormat::Heif},
        {{"msf1", "hevc"}, PictureFormat::Heif},
        {{"mif1"}, PictureFormat::Heif},
        {{"avif", "mif1", "miaf"}, PictureFormat::Avif},
        {{"mif1", "miaf", "avif"}, PictureFormat::Avif},
        {{"avis", "msf1"}, PictureFormat::Avif},
        {{"isom", "iso2", "mp41"}, PictureFormat::Unknown},  // a video
        {{"qt  "}, PictureFormat::Unknown},
    };
    for (const auto& c : cases) {
        const Bytes ftyp = Ftyp(c.brands);
        const FormatLoader* loader = LoaderRecognising(ftyp.data(), std::min(ftyp.size(), kRecogniseBytes));
        EXPECT_EQ(loader ? loader->Format() : PictureFormat::Unknown, c.format) << c.brands[0];
    }
    // Not an 'ftyp' first.
    Bytes other = Ftyp({"heic", "mif1"});
    std::memcpy(other.data() + 4, "free", 4);
    EXPECT_EQ(LoaderRecognising(other.data(), other.size()), nullptr);
    EXPECT_EQ(LoaderNamed("IMG_2041.HEIC")->Format(), PictureFormat::Heif);
    EXPECT_EQ(LoaderNamed("x.heif")->Format(), PictureFormat::Heif);
    EXPECT_EQ(LoaderNamed("x.hif")->Format(), PictureFormat::Heif);
    EXPECT_EQ(LoaderNamed("x.Avif")->Format(), PictureFormat::Avif);
    EXPECT_EQ(LoaderOf(PictureFormat::Heif)->MediaType(), "image/heif");
    EXPECT_EQ(LoaderOf(PictureFormat::Avif)->MediaType(), "image/avif");
}

TEST(HeifHeader, BrokenFilesStopTheWalk)
{
    const Bytes good = Build(Photo());
    const std::size_t ftyp = Ftyp({"heic", "mif1", "heic"}).size();
    const std::size_t end = good.size();
    const std::size_t meta = end - 8 - 64 - ftyp;  // the meta's length
    Spec overrun = Photo();
    // An ispe that claims more than its property container holds.
    Bytes ispe = Ispe(4032, 3024);
    ispe[3] = 0x40;
    overrun.properties[0] = ispe;
    Spec tiny = Photo();
    tiny.properties[0] = Box("ispe", {0, 0, 0});  // too short for its fields
    Spec noHandler = Photo();
    noHandler.handler = "vide";
    Spec noSize = Photo();
    noSize.items[0].properties = {2};
    Spec badIndex = Photo();
    badIndex.items[0].properties = {1, 2, 9};
    Spec largeTooSmall = Photo();
    largeTooSmall.beforeMeta = {Cat({Bytes{0, 0, 0, 1}, Type("free"), Bytes{0, 0, 0, 0, 0, 0, 0, 8}})};
    Spec pastMeta = Photo();
    pastMeta.extraMeta = {Cat({Bytes{0, 0, 0, 40}, Type("free")})};  // 32 bytes past the meta's end
    Spec shortBox = Photo();
    shortBox.beforeMeta = {Cat({Bytes{0, 0, 0, 4}, Type("free")})};
    const struct {
        const char* what;
        Bytes file;
        HeaderFault fault;
    } cases[] = {
        {"cut in the ftyp", Bytes(good.begin(), good.begin() + 20), HeaderFault::Ended},
        {"cut before the meta", Bytes(good.begin(), good.begin() + static_cast<long>(ftyp) + 4), HeaderFault::Ended},
        {"cut in the meta", Bytes(good.begin(), good.begin() + static_cast<long>(ftyp + meta / 2)), HeaderFault::Ended},
        {"cut in the picture's data", Bytes(good.begin(), good.end() - 10), HeaderFault::Ended},
        {"a box overrunning its parent", Build(overrun), HeaderFault::Damaged},
        {"a box too short for its fields", Build(tiny), HeaderFault::Damaged},
        {"a box overrunning the meta", Build(pastMeta), HeaderFault::Damaged},
        {"not a picture's handler", Build(noHandler), HeaderFault::Damaged},
        {"no size", Build(noSize), HeaderFault::Damaged},
        {"a property that is not there", Build(badIndex), HeaderFault::Damaged},
        {"a 64-bit size shorter than its header", Build(largeTooSmall), HeaderFault::Damaged},
        {"a size shorter than a box header", Build(shortBox), HeaderFault::Damaged},
    };
    for (const auto& c : cases) {
        const PictureHeader h = Header(c.file);
        EXPECT_EQ(h.format, PictureFormat::Heif) << c.what;
        EXPECT_EQ(h.fault, c.fault) << c.what;
        EXPECT_FALSE(h.fault == HeaderFault::None && h.Usable()) << c.what;
    }
}

TEST(HeifHeader, SizesOfSixtyFourBitsAndToTheEnd)
{
    Spec large = Photo();
    large.largeMeta = true;
    large.largeMdat = true;
    // Boxes inside the meta with a 64-bit size, and one that reaches to
    // the end of the meta.
    Bytes ispe = LargeBox("ispe", {0, 0, 0, 0, 0, 0, 0x0F, 0xC0, 0, 0, 0x0B, 0xD0});
    large.properties[0] = ispe;
    large.extraMeta = {Cat({Bytes{0, 0, 0, 0}, Type("free"), Bytes(10, 0)})};
    Spec open = Photo();
    open.openEndedMdat = true;
    for (const Spec& s : {large, open}) {
        const Bytes file = Build(s);
        const PictureHeader h = Header(file);
        EXPECT_EQ(h.fault, HeaderFault::None);
        EXPECT_EQ(h.width, 4032);
        EXPECT_TRUE(Complete(file));
    }
    // A meta reaching to the end of the file, after the data.
    Spec last = Photo();
    Bytes file = Build(last);
    const Bytes ftyp = Ftyp(last.brands);
    const Bytes meta(file.begin() + static_cast<long>(ftyp.size()), file.end() - 8 - 64);
    const Bytes mdat(file.end() - 8 - 64, file.end());
    Bytes openMeta = meta;
    std::memset(openMeta.data(), 0, 4);
    // The data moves before the meta: its place in the iloc moves with it.
    Spec moved = Photo();
    const Bytes relocated = Meta(moved, ftyp.size() + 8);
    Bytes openRelocated = relocated;
    std::memset(openRelocated.data(), 0, 4);
    file = Cat({ftyp, mdat, openRelocated});
    EXPECT_EQ(Header(file).fault, HeaderFault::None);
    EXPECT_EQ(Header(file).height, 3024);
    EXPECT_TRUE(Complete(file));
}

TEST(HeifHeader, AFloodOfBoxesIsRefusedCheaply)
{
    Bytes flood;
    const Bytes empty = Box("free", {});
    for (int i = 0; i < 100000; ++i)
        flood.insert(flood.end(), empty.begin(), empty.end());
    Spec inMeta = Photo();
    inMeta.extraMeta = {flood};
    Spec atTop = Photo();
    atTop.beforeMeta = {flood};
    for (const Spec& s : {inMeta, atTop}) {
        const Bytes file = Build(s);
        CountingSource source(file);
        const PictureHeader h = ReadHeifHeader(source, PictureBudget{});
        EXPECT_EQ(h.fault, HeaderFault::Damaged);
        // The 800 kB of empty boxes are not all read.
        EXPECT_LT(source.read, 400u * 1024);
        CountingSource again(file);
        EXPECT_FALSE(IsHeifComplete(again));
        EXPECT_LT(again.read, 400u * 1024);
    }
}

TEST(HeifHeader, ABombIsUsableButOverTheBudget)
{
    Spec s = Photo();
    s.properties[0] = Ispe(40000, 40000);
    const Bytes file = Build(s);
    const PictureHeader h = Header(file);
    EXPECT_TRUE(h.Usable());
    EXPECT_EQ(h.fault, HeaderFault::None);
    EXPECT_EQ(h.width, 40000);
    EXPECT_FALSE(WithinBudget(h, PictureBudget{}));
}

TEST(HeifHeader, MetadataBeyondTheBudgetIsNotRead)
{
    Spec s = Photo();
    s.extraMeta = {Box("free", Bytes(200000, 0))};
    const Bytes file = Build(s);
    PictureBudget budget;
    budget.bytesBeforePixels = 100000;
    CountingSource source(file);
    EXPECT_EQ(ReadHeifHeader(source, budget).fault, HeaderFault::TooMuchBeforePixels);
    EXPECT_LT(source.read, 1024u);
    EXPECT_EQ(Header(file).fault, HeaderFault::None);
}

// Bits written most significant first, as an HEVC parameter set has them.
class BitWriter {
public:
    void Bits(std::uint64_t v, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            if (used_ % 8 == 0)
                bytes_.push_back(0);
            bytes_.back() |= static_cast<std::uint8_t>(((v >> i) & 1) << (7 - used_ % 8));
            ++used_;
        }
    }
    void Golomb(std::uint64_t v)
    {
        int length = 0;
        while ((v + 1) >> (length + 1))
            ++length;
        Bits(0, length);
        Bits(v + 1, length + 1);
    }
    Bytes Done()
    {
        Bits(1, 1);  // the stop bit
        return bytes_;
    }

private:
    Bytes bytes_;
    int used_ = 0;
};

// An HEVC configuration whose sequence parameter set codes a picture of
// `width` x `height`.
Bytes HvcCCoding(std::uint64_t width, std::uint64_t height)
{
    BitWriter w;
    w.Bits(0x4201, 16);  // NAL header: SPS
    w.Bits(0, 4);        // VPS id
    w.Bits(0, 3);        // no sub-layers
    w.Bits(1, 1);
    w.Bits(0x01600000, 32);  // profile space, tier, Main; compatibility
    w.Bits(0, 32);
    w.Bits(0x9000, 16);
    w.Bits(0, 8);
    w.Bits(90, 8);  // level
    w.Golomb(0);    // SPS id
    w.Golomb(1);    // 4:2:0
    w.Golomb(width);
    w.Golomb(height);
    w.Bits(0, 1);
    const Bytes sps = w.Done();
    Bytes arrays = {1, 0x80 | 33};
    Put(arrays, 1, 2);
    Put(arrays, sps.size(), 2);
    return HvcC(1, 8, Cat({arrays, sps}));
}

TEST(HeifHeader, TheDecodersMemoryIsWhatItHolds)
{
    // 12 megapixels in one HEVC picture, 4:2:0 at 8 bits: its coded data
    // (64 bytes here), the decoder's planes and libheif's (1.5 bytes a
    // pixel each) and the RGB picture (3), 6 bytes a pixel in all.
    EXPECT_EQ(Header(Build(Photo())).decoderBytes, 64u + 6u * 4032 * 3024);
    // Turned: the picture once more while it turns.
    EXPECT_EQ(Header(Build(Photo({Irot(1)}, {3}))).decoderBytes, 64u + 9u * 4032 * 3024);
    // 10 bits, 4:4:4: 2 bytes a sample, 3 samples a pixel.
    Spec deep = Photo();
    deep.properties[1] = HvcC(3, 10);
    EXPECT_EQ(Header(Build(deep)).decoderBytes, 64u + 15u * 4032 * 3024);
    // A grid: the whole picture's planes and RGB picture, and one tile of
    // decoder planes and libheif's own for each of 8 threads.
    EXPECT_EQ(Header(Build(Grid(4032, 3024, 48))).decoderBytes,
              8u + 48u * 16 + 4032u * 3024 * 9 / 2 + 8u * 2 * 393216);
    // An alpha plane: decoded as a picture of its own, 3 bytes a pixel, and
    // the picture RGBA.
    Spec alpha = Photo({AlphaAux()});
    alpha.items.push_back({2, "hvc1", {1, 2, 3}, 32});
    alpha.references = {Reference("auxl", 2, {1})};
    EXPECT_EQ(Header(Build(alpha)).decoderBytes, 64u + 32 + (3u + 4 + 3) * 4032 * 3024);
    // A picture whose boxes say 64 x 64 but whose coding says 40000 x 40000
    // costs what the decoder allocates for the coding.
    Spec lying;
    lying.properties = {Ispe(64, 64), HvcCCoding(40000, 40000)};
    lying.items = {{1, "hvc1", {1, 2}}};
    const PictureHeader h = Header(Build(lying));
    EXPECT_EQ(h.width, 64);
    EXPECT_GT(h.decoderBytes, 3u * 40000 * 40000);
    EXPECT_FALSE(WithinBudget(h, PictureBudget{}));
    // So does a grid one of whose tiles is coded so, with a configuration
    // of its own.
    Spec tiles = Grid(4032, 3024, 48);
    tiles.properties.push_back(HvcCCoding(40000, 40000));
    tiles.items.back().properties = {2, 4};
    EXPECT_GT(Header(Build(tiles)).decoderBytes, 3u * 40000 * 40000);
    tiles.properties.back() = HvcCCoding(512, 512);
    EXPECT_EQ(Header(Build(tiles)).decoderBytes, 8u + 48u * 16 + 4032u * 3024 * 9 / 2 + 8u * 2 * 393216);
    Spec honest;
    honest.properties = {Ispe(64, 64), HvcCCoding(64, 64)};
    honest.items = {{1, "hvc1", {1, 2}}};
    EXPECT_EQ(Header(Build(honest)).decoderBytes, 64u + 6u * 64 * 64);
}

// The start of an AV1 picture's data: a temporal delimiter, then a
// sequence header allowing frames of `width` x `height`, in the reduced
// form of a still picture or the full one.
Bytes Av1Data(std::uint64_t width, std::uint64_t height, bool reduced)
{
    BitWriter w;
    w.Bits(0, 3);  // profile
    w.Bits(1, 1);  // a still picture
    w.Bits(reduced ? 1 : 0, 1);
    if (reduced) {
        w.Bits(0, 5);
    } else {
        w.Bits(0, 1);   // no timing
        w.Bits(0, 1);   // no display delay
        w.Bits(0, 5);   // one operating point
        w.Bits(0, 12);
        w.Bits(8, 5);   // level 8: a tier bit follows
        w.Bits(0, 1);
    }
    w.Bits(15, 4);
    w.Bits(15, 4);
    w.Bits(width - 1, 16);
    w.Bits(height - 1, 16);
    const Bytes header = w.Done();
    Bytes data = {0x12, 0x00, 0x0A, static_cast<std::uint8_t>(header.size())};
    data = Cat({data, header, Bytes(40, 0)});
    return data;
}

TEST(HeifHeader, AnAvifCostsWhatItsSequenceHeaderAllows)
{
    for (bool reduced : {true, false}) {
        Spec lying;
        lying.brands = {"avif", "mif1", "avif"};
        lying.properties = {Ispe(64, 64), Av1C()};
        lying.items = {{1, "av01", {1, 2}, 0, Av1Data(40000, 40000, reduced)}};
        const PictureHeader h = Header(Build(lying));
        EXPECT_EQ(h.format, PictureFormat::Avif);
        EXPECT_EQ(h.width, 64);
        EXPECT_GT(h.decoderBytes, 3u * 40000 * 40000) << reduced;
        EXPECT_FALSE(WithinBudget(h, PictureBudget{}));
        Spec honest = lying;
        honest.items[0].data = Av1Data(64, 64, reduced);
        const std::uint64_t coded = honest.items[0].data.size();
        EXPECT_EQ(Header(Build(honest)).decoderBytes, coded + 6u * 64 * 64) << reduced;
    }
}

TEST(HeifHeader, ATurnedPictureSizedUprightIsBelievedByItsCoding)
{
    // libheif's own encoder writes a turned picture's upright size where
    // the format has the size it is coded at; the coding tells.
    const struct {
        const char* what;
        std::uint32_t width, height;  // as the boxes give it
        std::uint64_t codedWidth, codedHeight;
        int quarters;
        std::int64_t storedWidth, storedHeight;
    } cases[] = {
        {"as phones write it", 4032, 3024, 4032, 3024, 3, 4032, 3024},
        {"sized upright", 3024, 4032, 4032, 3024, 3, 4032, 3024},
        {"sized upright, coded with padding", 200, 300, 304, 200, 1, 300, 200},
        {"square", 512, 512, 512, 512, 1, 512, 512},
        {"not turned: the boxes are believed", 3024, 4032, 4032, 3024, 2, 3024, 4032},
    };
    for (const auto& c : cases) {
        Spec s;
        s.properties = {Ispe(c.width, c.height), HvcCCoding(c.codedWidth, c.codedHeight), Irot(c.quarters)};
        s.items = {{1, "hvc1", {1, 2, 3}}};
        const PictureHeader h = Header(Build(s));
        EXPECT_EQ(h.width, c.storedWidth) << c.what;
        EXPECT_EQ(h.height, c.storedHeight) << c.what;
    }
}

TEST(HeifComplete, TheBoxesReachTheEndAndHoldThePicture)
{
    const Bytes good = Build(Photo());
    EXPECT_TRUE(Complete(good));
    Bytes grid = Build(Grid(4032, 3024, 48));
    EXPECT_TRUE(Complete(grid));
    // The last tile's data cut off: the mdat no longer reaches its length.
    EXPECT_FALSE(Complete(Bytes(grid.begin(), grid.end() - 4)));
    EXPECT_FALSE(Complete(Bytes(good.begin(), good.end() - 1)));
    // Bytes after the last box, and a last box beyond the end.
    Bytes tail = good;
    tail.push_back(0);
    EXPECT_FALSE(Complete(tail));
    EXPECT_TRUE(Complete(Cat({good, Box("free", {1, 2, 3})})));
    Bytes over = good;
    over[over.size() - 64 - 8 + 3] += 1;  // the mdat one byte longer
    EXPECT_FALSE(Complete(over));
    // The chain reaches the end, but the picture's data lies beyond it.
    Spec beyond = Photo();
    Bytes file = Build(beyond);
    file.resize(file.size() - 40);
    file[file.size() - 24 - 8 + 3] = 24 + 8;  // an mdat of what is left
    file[file.size() - 24 - 8 + 2] = 0;
    EXPECT_FALSE(Complete(file));
    EXPECT_EQ(Header(file).fault, HeaderFault::Ended);
    // The same with a grid's last tile.
    const std::size_t mdat = grid.size() - 8 - (8 + 48 * 16);
    ASSERT_EQ(std::memcmp(grid.data() + mdat + 4, "mdat", 4), 0);
    grid.resize(grid.size() - 8);
    grid[mdat + 2] = 0x03;
    grid[mdat + 3] = 0x08;
    EXPECT_FALSE(Complete(grid));
    EXPECT_EQ(Header(grid).fault, HeaderFault::Ended);
    EXPECT_FALSE(Complete(Bytes{}));
}

// ---- Real files, made by libheif's encoder and heif-enc -----------------

// A photograph-like picture: smooth light and colour, shapes with soft
// edges, and a red mark in its top left corner to tell which way is up.
QImage PhotoPicture(int width, int height)
{
    QImage img(width, height, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient sky(0, 0, width, height);
    sky.setColorAt(0, QColor(250, 200, 120));
    sky.setColorAt(0.5, QColor(90, 140, 200));
    sky.setColorAt(1, QColor(20, 60, 40));
    p.fillRect(img.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 12; ++i) {
        QRadialGradient blob(width * (i % 4 + 0.5) / 4, height * (i / 4 + 0.5) / 3, width / 8.0);
        blob.setColorAt(0, QColor(40 + 17 * i, 200 - 11 * i, 90 + 13 * i, 200));
        blob.setColorAt(1, QColor(40 + 17 * i, 200 - 11 * i, 90 + 13 * i, 0));
        p.setBrush(blob);
        p.drawEllipse(QPointF(width * (i % 4 + 0.5) / 4, height * (i / 4 + 0.5) / 3), width / 8.0, width / 8.0);
    }
    p.fillRect(QRect(0, 0, width / 8, height / 8), QColor(220, 20, 20));
    p.end();
    return img;
}

using phototest::Psnr;

// Writes `stored` as a HEIC (or an AVIF) with libheif's encoder, asking
// for `orientation` (as EXIF numbers it) to be written as the file's
// rotation and mirroring: what a phone writes for a photograph held
// upright. heif-enc has no option for it.
bool EncodeWithOrientation(const QImage& stored, int orientation, const std::string& path, int quality)
{
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    bool ok = heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code == heif_error_Ok;
    heif_image* image = nullptr;
    if (ok) {
        heif_encoder_set_lossy_quality(encoder, quality);
        ok = heif_image_create(stored.width(), stored.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                               &image).code == heif_error_Ok &&
             heif_image_add_plane(image, heif_channel_interleaved, stored.width(), stored.height(), 8).code ==
                 heif_error_Ok;
    }
    if (ok) {
        int stride = 0;
        std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        const QImage rgb = stored.convertToFormat(QImage::Format_RGB888);
        for (int y = 0; y < rgb.height(); ++y)
            std::memcpy(plane + static_cast<std::ptrdiff_t>(y) * stride, rgb.constScanLine(y),
                        static_cast<std::size_t>(rgb.width()) * 3);
        heif_encoding_options* options = heif_encoding_options_alloc();
        options->image_orientation = static_cast<heif_orientation>(orientation);
        ok = heif_context_encode_image(context, image, encoder, options, nullptr).code == heif_error_Ok &&
             heif_context_write_to_file(context, path.c_str()).code == heif_error_Ok;
        heif_encoding_options_free(options);
    }
    if (image)
        heif_image_release(image);
    if (encoder)
        heif_encoder_release(encoder);
    heif_context_free(context);
    return ok;
}

// Runs a tool the tests need, which must be installed (scripts/deps.sh).
void RunTool(const QString& program, const QStringList& arguments)
{
    const QString found = QStandardPaths::findExecutable(program);
    ASSERT_FALSE(found.isEmpty()) << program.toStdString() << " is not installed: run scripts/deps.sh";
    QProcess process;
    process.start(found, arguments);
    ASSERT_TRUE(process.waitForFinished(120000)) << program.toStdString();
    ASSERT_EQ(process.exitCode(), 0) << program.toStdString() << ": "
                                     << process.readAllStandardError().toStdString();
}

Bytes ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string WriteFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
}

// A turned file of libheif's encoder, which gives the upright size in its
// 'ispe', written with the size it is coded at instead.
std::string AsCoded(const std::string& from, const std::string& to)
{
    Bytes bytes = ReadBytes(from);
    const Bytes ispe = Type("ispe");
    const auto at = std::search(bytes.begin(), bytes.end(), ispe.begin(), ispe.end());
    EXPECT_NE(at, bytes.end());
    if (at != bytes.end())
        std::swap_ranges(at + 8, at + 12, at + 12);
    return WriteFile(to, bytes);
}

// A picture coded by libheif's encoder, taken out of its file: its HEVC
// configuration box and its data.
struct CodedPicture {
    Bytes hvcC;
    Bytes data;
};

CodedPicture Code(const QImage& img, const std::string& scratch)
{
    CodedPicture coded;
    EXPECT_TRUE(EncodeWithOrientation(img, 1, scratch, 92));
    const Bytes bytes = ReadBytes(scratch);
    const Bytes hvcCType = Type("hvcC");
    const auto config = std::search(bytes.begin(), bytes.end(), hvcCType.begin(), hvcCType.end());
    const Bytes mdatType = Type("mdat");
    const auto mdat = std::find_end(bytes.begin(), bytes.end(), mdatType.begin(), mdatType.end());
    EXPECT_TRUE(config != bytes.end() && mdat != bytes.end());
    if (config == bytes.end() || mdat == bytes.end())
        return coded;
    const auto start = config - 4;
    const std::size_t size = static_cast<std::size_t>(start[0]) << 24 | static_cast<std::size_t>(start[1]) << 16 |
                             static_cast<std::size_t>(start[2]) << 8 | start[3];
    coded.hvcC.assign(start, start + static_cast<long>(size));
    coded.data.assign(mdat + 4, bytes.end());  // the one picture's data
    return coded;
}

// A photograph as phones write it: 512 x 512 tiles in a grid that crops
// them to the picture's size, turned by `quarters` anticlockwise.
Bytes PhoneGrid(const QImage& stored, int quarters, const std::string& scratch)
{
    const int columns = (stored.width() + 511) / 512;
    const int rows = (stored.height() + 511) / 512;
    Spec s;
    s.properties = {Ispe(static_cast<std::uint32_t>(stored.width()), static_cast<std::uint32_t>(stored.height())),
                    Ispe(512, 512), {}, Irot(quarters)};
    Bytes grid = {0, 0, static_cast<std::uint8_t>(rows - 1), static_cast<std::uint8_t>(columns - 1)};
    Put(grid, static_cast<std::uint64_t>(stored.width()), 2);
    Put(grid, static_cast<std::uint64_t>(stored.height()), 2);
    s.items = {{1, "grid", quarters ? std::vector<int>{1, 4} : std::vector<int>{1}, 0, grid}};
    std::vector<std::uint32_t> tiles;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            QImage tile(512, 512, QImage::Format_RGB32);
            tile.fill(Qt::black);
            QPainter(&tile).drawImage(0, 0, stored, c * 512, r * 512, 512, 512);
            const CodedPicture coded = Code(tile, scratch);
            if (s.properties[2].empty())
                s.properties[2] = coded.hvcC;
            const auto id = static_cast<std::uint32_t>(100 + tiles.size());
            s.items.push_back({id, "hvc1", {3, 2}, 0, coded.data});
            tiles.push_back(id);
        }
    s.references = {Reference("dimg", 1, tiles)};
    return Build(s);
}

// The files, made once for all the tests (and all their repeats).
class HeifFiles : public ::testing::Test {
protected:
    // Removed when the tests end.
    static std::string Path(const char* name)
    {
        static QTemporaryDir dir;
        return dir.filePath(name).toStdString();
    }

    // The 12-megapixel portrait: stored as the sensor saw it (landscape),
    // with the rotation that shows it upright.
    static const QImage& Stored()
    {
        static const QImage stored = PhotoPicture(4032, 3024);
        return stored;
    }
    static std::string Portrait()
    {
        static const std::string path = [] {
            const std::string p = Path("IMG_2041.HEIC");
            EXPECT_TRUE(EncodeWithOrientation(Stored(), 6, p, 92));
            return p;
        }();
        return path;
    }
    // The same photograph as phones write it, in tiles.
    static std::string GridPortrait()
    {
        static const std::string path =
            WriteFile(Path("IMG_2043.HEIC"), PhoneGrid(Stored(), 3, Path("scratch.heic")));
        return path;
    }
    // The single picture with the size it is coded at.
    static std::string PhonePortrait()
    {
        static const std::string path = AsCoded(Portrait(), Path("IMG_2042.HEIC"));
        return path;
    }
};

TEST_F(HeifFiles, APortraitWithItsRotationIsShownUprightAndSharp)
{
    for (const std::string& path : {GridPortrait(), PhonePortrait(), Portrait()}) {
    PictureFailure failure;
    EXPECT_EQ(PictureSize(path, &failure), QSize(3024, 4032)) << DescribePictureFailure(failure);
    const PictureHeader header = ReadPictureHeader(path);
    EXPECT_EQ(header.format, PictureFormat::Heif);
    EXPECT_EQ(header.orientation, 6);
    EXPECT_TRUE(IsPictureComplete(path));
    const QImage shown = ReadPicture(path, &failure);
    ASSERT_FALSE(shown.isNull()) << DescribePictureFailure(failure);
    const QImage upright = Upright(Stored(), 6);
    ASSERT_EQ(shown.size(), QSize(3024, 4032));
    const double psnr = Psnr(shown, upright);
    EXPECT_GE(psnr, 40.0);
    // The red corner of the sensor's picture is now at the top right.
    const QRgb corner = shown.pixel(shown.width() - 40, 40);
    EXPECT_GT(qRed(corner), 180);
    EXPECT_LT(qGreen(corner), 60);
    // A page of it: the shape the page asks for, shrunk from the upright
    // picture.
    const QImage page = ReadPictureScaled(path, QSize(378, 504), &failure);
    ASSERT_EQ(page.size(), QSize(378, 504)) << DescribePictureFailure(failure);
    EXPECT_GE(Psnr(page, upright.scaled(378, 504, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)), 40.0);
    std::printf("12-megapixel HEIC portrait %s: %.1f dB against the original\n", path.c_str(), psnr);
    }
}

TEST_F(HeifFiles, EveryOrientationComesOutUpright)
{
    const QImage stored = PhotoPicture(320, 240);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const std::string name = "turned" + std::to_string(orientation);
        const std::string path = Path((name + ".heic").c_str());
        ASSERT_TRUE(EncodeWithOrientation(stored, orientation, path, 95));
        const QImage upright = Upright(stored, orientation);
        std::vector<std::string> paths = {path};
        if (orientation >= 5)
            paths.push_back(AsCoded(path, Path((name + "-as-coded.heic").c_str())));
        for (const std::string& p : paths) {
            EXPECT_EQ(ReadPictureHeader(p).orientation, orientation) << p;
            EXPECT_EQ(PictureSize(p), upright.size()) << p;
            EXPECT_GE(Psnr(ReadPicture(p), upright), 38.0) << p;
        }
    }
}

TEST_F(HeifFiles, ExifOrientationInsideAHeifIsLeftAlone)
{
    // heif-enc copies a JPEG's EXIF (orientation 6 here) into the HEIC and
    // writes no rotation of its own: decoders show such a file as stored.
    const QImage stored = PhotoPicture(600, 400);
    const std::string jpeg = Path("sideways.jpg");
    ASSERT_TRUE(stored.save(QString::fromStdString(jpeg), "JPEG", 95));
    {
        Bytes bytes = ReadBytes(jpeg);
        Bytes tiff = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0, 0, 0, 0, 0};
        Bytes app1 = Cat({Bytes{'E', 'x', 'i', 'f', 0, 0}, tiff});
        Bytes segment = {0xFF, 0xE1};
        Put(segment, app1.size() + 2, 2);
        segment = Cat({segment, app1});
        bytes.insert(bytes.begin() + 2, segment.begin(), segment.end());
        std::ofstream(jpeg, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }
    PictureFailure failure;
    ASSERT_EQ(PictureSize(jpeg, &failure), QSize(400, 600)) << DescribePictureFailure(failure);  // the JPEG turns
    const std::string heic = Path("sideways.heic");
    RunTool("heif-enc", {"-q", "95", QString::fromStdString(jpeg), "-o", QString::fromStdString(heic)});
    EXPECT_EQ(PictureSize(heic), QSize(600, 400));
    EXPECT_EQ(ReadPictureHeader(heic).orientation, 1);
    EXPECT_GE(Psnr(ReadPicture(heic), stored), 38.0);
}

TEST_F(HeifFiles, AnAvifWithAlphaKeepsItAsAPngDoes)
{
    // Half the picture see-through, fading across the other half.
    QImage source(640, 480, QImage::Format_ARGB32);
    const QImage photo = PhotoPicture(640, 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const QRgb p = photo.pixel(x, y);
            source.setPixel(x, y, qRgba(qRed(p), qGreen(p), qBlue(p), x < 320 ? 255 : (640 - x) * 255 / 320));
        }
    const std::string png = Path("alpha.png");
    ASSERT_TRUE(source.save(QString::fromStdString(png), "PNG"));
    const std::string avif = Path("alpha.avif");
    RunTool("heif-enc", {"-q", "100", QString::fromStdString(png), "-o", QString::fromStdString(avif)});
    EXPECT_EQ(ReadPictureHeader(avif).format, PictureFormat::Avif);
    EXPECT_TRUE(IsPictureComplete(avif));
    // What the decoder holds: the picture's planes and the decoder's, the
    // alpha plane decoded, and RGBA, 10 bytes a pixel, and the data.
    const auto fileSize = static_cast<std::uint64_t>(QFileInfo(QString::fromStdString(avif)).size());
    EXPECT_GT(ReadPictureHeader(avif).decoderBytes, 10u * 640 * 480);
    EXPECT_LE(ReadPictureHeader(avif).decoderBytes, 10u * 640 * 480 + fileSize);
    // The same file with boxes that say 64 x 64 costs what its sequence
    // header allows, 640 x 480 frames, twice 1.5 bytes a pixel.
    {
        Bytes bytes = ReadBytes(avif);
        const Bytes ispe = Type("ispe");
        for (auto at = std::search(bytes.begin(), bytes.end(), ispe.begin(), ispe.end()); at != bytes.end();
             at = std::search(at + 1, bytes.end(), ispe.begin(), ispe.end())) {
            const Bytes small = {0, 0, 0, 64, 0, 0, 0, 64};
            std::copy(small.begin(), small.end(), at + 8);
        }
        const std::string small = WriteFile(Path("small.avif"), bytes);
        EXPECT_EQ(ReadPictureHeader(small).width, 64);
        EXPECT_GT(ReadPictureHeader(small).decoderBytes, 3u * 640 * 480);
        EXPECT_TRUE(ReadPicture(small).isNull());
    }

    // The loader keeps the alpha.
    QFile file(QString::fromStdString(avif));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const PictureHeader header = ReadPictureHeader(avif);
    const QImage decoded = LoaderOf(PictureFormat::Avif)->Decode(file, avif, header, QSize(), PictureBudget{});
    ASSERT_EQ(decoded.size(), QSize(640, 480));
    EXPECT_EQ(decoded.format(), QImage::Format_RGBA8888);
    EXPECT_NEAR(qAlpha(decoded.pixel(100, 240)), 255, 2);
    EXPECT_NEAR(qAlpha(decoded.pixel(480, 240)), 127, 4);
    EXPECT_NEAR(qAlpha(decoded.pixel(639, 240)), 0, 4);
    // A file whose colours are stored multiplied by their alpha says so.
    {
        const std::string premultiplied = Path("premultiplied.avif");
        const QImage multiplied = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const std::string raw = Path("premultiplied.png");
        // The PNG holds the multiplied colours as they are.
        QImage asStored = multiplied;
        asStored.reinterpretAsFormat(QImage::Format_ARGB32);
        ASSERT_TRUE(asStored.save(QString::fromStdString(raw), "PNG"));
        RunTool("heif-enc", {"-q", "100", "--premultiplied-alpha", QString::fromStdString(raw), "-o",
                             QString::fromStdString(premultiplied)});
        QFile in(QString::fromStdString(premultiplied));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const QImage pre = LoaderOf(PictureFormat::Avif)->Decode(in, premultiplied, ReadPictureHeader(premultiplied),
                                                                 QSize(), PictureBudget{});
        ASSERT_EQ(pre.format(), QImage::Format_RGBA8888_Premultiplied);
        // Where it is opaque the colours are the picture's.
        EXPECT_GE(Psnr(pre.copy(0, 0, 320, 480), photo.copy(0, 0, 320, 480)), 40.0);
    }
    // And a page shows it as it shows the PNG.
    const QImage shown = ReadPicture(avif);
    const QImage asPng = ReadPicture(png);
    ASSERT_EQ(shown.size(), asPng.size());
    const double psnr = Psnr(shown.copy(0, 0, 320, 480), asPng.copy(0, 0, 320, 480));
    EXPECT_GE(psnr, 40.0);
    EXPECT_GE(Psnr(shown.copy(320, 0, 300, 480), asPng.copy(320, 0, 300, 480)), 35.0);
    std::printf("AVIF with alpha: %.1f dB against the PNG where it is opaque\n", psnr);
}

TEST_F(HeifFiles, OfSeveralPicturesThePrimaryOneIsShown)
{
    const QImage first = PhotoPicture(300, 200);
    const QImage second = PhotoPicture(640, 480).mirrored(true, false);
    const std::string a = Path("first.png");
    const std::string b = Path("second.png");
    ASSERT_TRUE(first.save(QString::fromStdString(a)));
    ASSERT_TRUE(second.save(QString::fromStdString(b)));
    const std::string both = Path("burst.heic");
    RunTool("heif-enc", {"-q", "95", QString::fromStdString(a), QString::fromStdString(b), "-o",
                     QString::fromStdString(both)});
    EXPECT_EQ(PictureSize(both), QSize(300, 200));
    const QImage shown = ReadPicture(both);
    EXPECT_GE(Psnr(shown, first), 38.0);
    // The other way round.
    const std::string other = Path("burst2.heic");
    RunTool("heif-enc", {"-q", "95", QString::fromStdString(b), QString::fromStdString(a), "-o",
                     QString::fromStdString(other)});
    EXPECT_EQ(PictureSize(other), QSize(640, 480));
    EXPECT_GE(Psnr(ReadPicture(other), second), 38.0);
}

// A phone's photograph as tiles in a grid: two 512 x 512 tiles side by
// side, coded by libheif's encoder, in boxes written here (heif-enc writes
// no grids).
TEST_F(HeifFiles, AGridOfTilesIsShownWholeAndTurned)
{
    const QImage tile = PhotoPicture(512, 512);
    const CodedPicture picture = Code(tile, Path("tile.heic"));
    const Bytes& hvcC = picture.hvcC;
    const Bytes& coded = picture.data;

    QImage whole(1024, 512, QImage::Format_RGB32);
    {
        QPainter p(&whole);
        p.drawImage(0, 0, tile);
        p.drawImage(512, 0, tile);
    }
    const struct {
        const char* name;
        std::uint32_t ispeWidth;
        bool turned;
        QSize upright;
        int orientation;
    } cases[] = {
        {"grid.heic", 1024, false, {1024, 512}, 1},
        {"grid-turned.heic", 1024, true, {512, 1024}, 8},
    };
    for (const auto& c : cases) {
        Spec s;
        s.properties = {Ispe(c.ispeWidth, 512), Ispe(512, 512), hvcC, Irot(1)};
        // The grid: one row of two columns, 1024 x 512.
        const Bytes grid = {0, 0, 0, 1, 0x04, 0x00, 0x02, 0x00};
        s.items = {{1, "grid", c.turned ? std::vector<int>{1, 4} : std::vector<int>{1}, 0, grid},
                   {2, "hvc1", {3, 2}, 0, coded},
                   {3, "hvc1", {3, 2}, 0, coded}};
        s.references = {Reference("dimg", 1, {2, 3})};
        const std::string path = WriteFile(Path(c.name), Build(s));
        PictureFailure failure;
        EXPECT_EQ(PictureSize(path, &failure), c.upright) << c.name << ": " << DescribePictureFailure(failure);
        EXPECT_EQ(ReadPictureHeader(path).orientation, c.orientation) << c.name;
        EXPECT_TRUE(IsPictureComplete(path)) << c.name;
        const QImage shown = ReadPicture(path, &failure);
        ASSERT_FALSE(shown.isNull()) << c.name << ": " << DescribePictureFailure(failure);
        EXPECT_GE(Psnr(shown, Upright(whole, c.orientation)), 40.0) << c.name;
    }
    // A grid whose boxes give another size than the grid itself.
    Spec wrong;
    wrong.properties = {Ispe(1000, 512), Ispe(512, 512), hvcC};
    wrong.items = {{1, "grid", {1}, 0, {0, 0, 0, 1, 0x04, 0x00, 0x02, 0x00}}, {2, "hvc1", {3, 2}, 0, coded},
                   {3, "hvc1", {3, 2}, 0, coded}};
    wrong.references = {Reference("dimg", 1, {2, 3})};
    const std::string path = WriteFile(Path("grid-wrong.heic"), Build(wrong));
    EXPECT_EQ(PictureSize(path), QSize(1000, 512));
    EXPECT_TRUE(ReadPicture(path).isNull());
}

TEST_F(HeifFiles, CutOffAndBombsAreRefusedBeforeDecoding)
{
    const Bytes whole = ReadBytes(PhonePortrait());
    const std::string cut = WriteFile(Path("cut.heic"), Bytes(whole.begin(), whole.begin() + static_cast<long>(whole.size() * 2 / 3)));
    EXPECT_FALSE(IsPictureComplete(cut));
    PictureFailure failure;
    EXPECT_FALSE(PictureSize(cut, &failure).isValid());
    EXPECT_EQ(failure.kind, PictureFailure::Kind::Incomplete);
    EXPECT_TRUE(ReadPicture(cut).isNull());

    Spec bomb = Photo();
    bomb.properties[0] = Ispe(40000, 40000);
    const std::string bombPath = WriteFile(Path("bomb.heic"), Build(bomb));
    EXPECT_FALSE(PictureSize(bombPath, &failure).isValid());
    EXPECT_EQ(failure.kind, PictureFailure::Kind::OverBudget);
    EXPECT_EQ(failure.limit, PictureFailure::Limit::Pixels);
    EXPECT_EQ(failure.width, 40000);
    EXPECT_TRUE(ReadPicture(bombPath, &failure).isNull());
    EXPECT_EQ(failure.kind, PictureFailure::Kind::OverBudget);
}

TEST_F(HeifFiles, APictureThatIsNotWhatItsHeaderSaysIsRefused)
{
    // The real picture's boxes promising another size: libheif decodes
    // what is coded, which is not what the budget was checked against.
    const QImage stored = PhotoPicture(320, 240);
    const std::string path = Path("liar.heic");
    ASSERT_TRUE(EncodeWithOrientation(stored, 1, path, 90));
    Bytes bytes = ReadBytes(path);
    const Bytes ispe = Ispe(320, 240);
    auto at = std::search(bytes.begin(), bytes.end(), ispe.begin(), ispe.end());
    ASSERT_NE(at, bytes.end());
    // 320 x 240 becomes 320 x 200 in the ispe; the coding keeps 240.
    *(at + 12 + 4 + 3) = 200;
    const std::string liar = WriteFile(Path("liar2.heic"), bytes);
    EXPECT_EQ(PictureSize(liar), QSize(320, 200));
    EXPECT_EQ(ReadPicture(path).size(), QSize(320, 240));
    PictureFailure failure;
    EXPECT_TRUE(ReadPicture(liar, &failure).isNull());
    EXPECT_EQ(failure.kind, PictureFailure::Kind::Damaged);
    EXPECT_TRUE(ReadPictureScaled(liar, QSize(160, 100)).isNull());
    // The loader itself refuses it, whoever calls it.
    QFile file(QString::fromStdString(liar));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(LoaderOf(PictureFormat::Heif)->Decode(file, liar, ReadPictureHeader(liar), QSize(), PictureBudget{}).isNull());
}

}  // namespace
}  // namespace marlowen
