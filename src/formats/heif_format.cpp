#include "formats/heif_format.h"

#include <libheif/heif.h>

#include <QIODevice>
#include <algorithm>
#include <array>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "formats/format_loader.h"

namespace marlowen {

namespace {

constexpr std::uint32_t FourCC(const char (&s)[5])
{
    return std::uint32_t{static_cast<std::uint8_t>(s[0])} << 24 | std::uint32_t{static_cast<std::uint8_t>(s[1])} << 16 |
           std::uint32_t{static_cast<std::uint8_t>(s[2])} << 8 | std::uint32_t{static_cast<std::uint8_t>(s[3])};
}

std::uint32_t Big32(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// What a picture of a phone or a camera needs, many times over: a
// 200-megapixel photograph in 512 x 512 tiles has under 800 items, each
// with a few boxes and properties. A file beyond these holds no picture
// anyone made, and its walk stops there, however long the file.
constexpr int kMostBoxes = 32768;
constexpr int kMostTopLevelBoxes = 1024;
constexpr std::size_t kMostItems = 8192;
constexpr std::size_t kMostProperties = 8192;
constexpr std::size_t kMostAssociations = 65536;
constexpr std::size_t kMostReferences = 65536;
constexpr std::size_t kMostExtents = 65536;
constexpr std::size_t kMostBrands = 256;
// The threads libheif decodes a grid's tiles on, each holding a tile.
constexpr int kTileThreads = 8;

// Brands are what a file says it is before anything else. An AVIF names
// 'avif' (or 'avis', a sequence) among its brands, and a HEIC never does;
// a HEIC names one of the HEVC brands. A file naming only the family's
// structural brands ('mif1', 'msf1') is taken as HEIF here, and its header
// then tells by how its primary picture is coded: such a file whose
// picture is AV1-coded is an AVIF.
PictureFormat BrandFormat(const std::uint32_t* brands, std::size_t count)
{
    bool heif = false;
    for (std::size_t i = 0; i < count; ++i) {
        switch (brands[i]) {
        case FourCC("avif"):
        case FourCC("avis"): return PictureFormat::Avif;
        case FourCC("heic"):
        case FourCC("heix"):
        case FourCC("hevc"):
        case FourCC("hevx"):
        case FourCC("heim"):
        case FourCC("heis"):
        case FourCC("mif1"):
        case FourCC("msf1"): heif = true; break;
        default: break;
        }
    }
    return heif ? PictureFormat::Heif : PictureFormat::Unknown;
}

// The brands of an 'ftyp' box that starts `bytes`: the major brand, then
// the compatible ones as far as the box and the bytes go.
std::size_t Brands(const std::uint8_t* bytes, std::size_t count, std::uint32_t* brands, std::size_t most)
{
    if (count < 12 || Big32(bytes + 4) != FourCC("ftyp"))
        return 0;
    const std::uint32_t size = Big32(bytes);
    if (size != 0 && size < 16)
        return 0;
    const std::size_t end = size == 0 ? count : std::min<std::size_t>(count, size);
    std::size_t n = 0;
    brands[n++] = Big32(bytes + 8);
    for (std::size_t at = 16; at + 4 <= end && n < most; at += 4)
        brands[n++] = Big32(bytes + at);
    return n;
}

// A rotation by quarter turns clockwise followed, when `flipped`, by a
// left-right flip: every way a picture can lie, as EXIF numbers them.
struct Turn {
    int quarters = 0;
    bool flipped = false;

    // This, then `next`. A flip followed by a clockwise turn is the
    // anticlockwise turn followed by the flip.
    Turn Then(Turn next) const
    {
        if (flipped)
            return {(quarters - next.quarters + 4) % 4, !next.flipped};
        return {(quarters + next.quarters) % 4, next.flipped};
    }
    bool Sideways() const { return quarters % 2 == 1; }
    int Orientation() const
    {
        static constexpr std::array<int, 4> plain = {1, 6, 3, 8};
        static constexpr std::array<int, 4> mirrored = {2, 5, 4, 7};
        return flipped ? mirrored[static_cast<std::size_t>(quarters)] : plain[static_cast<std::size_t>(quarters)];
    }
};

struct Extent {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;  // 0: to the end of the file
};

struct Location {
    int method = 0;  // 0: in the file, 1: in the 'idat' box
    std::uint64_t base = 0;
    std::vector<Extent> extents;
};

struct Property {
    std::uint32_t type = 0;
    std::uint64_t width = 0;   // ispe, clap; hvcC: the coded size its SPS gives
    std::uint64_t height = 0;
    int turn = 0;              // irot: quarter turns anticlockwise; imir: the axis
    int halfSamples = 0;       // hvcC, av1C: samples a pixel, times 2 (3 for 4:2:0)
    int bits = 0;              // hvcC, av1C, pixi: bits a sample
    bool alpha = false;        // auxC: an alpha plane
};

struct Reference {
    std::uint32_t type = 0;
    std::uint32_t from = 0;
    std::vector<std::uint32_t> to;
};

// Reads bits of an HEVC parameter set, emulation prevention bytes taken out.
class BitReader {
public:
    // `escaped`: HEVC's emulation prevention bytes are taken out (AV1 has
    // none).
    BitReader(const std::uint8_t* data, std::size_t size, bool escaped = true)
    {
        bytes_.reserve(size);
        int zeros = 0;
        for (std::size_t i = 0; i < size; ++i) {
            if (escaped && zeros >= 2 && data[i] == 3) {
                zeros = 0;
                continue;
            }
            zeros = data[i] == 0 ? zeros + 1 : 0;
            bytes_.push_back(data[i]);
        }
    }
    bool Failed() const { return failed_; }
    std::uint32_t Bits(int count)
    {
        std::uint32_t v = 0;
        for (int i = 0; i < count; ++i) {
            if (at_ >= bytes_.size() * 8) {
                failed_ = true;
                return 0;
            }
            v = v << 1 | ((bytes_[at_ / 8] >> (7 - at_ % 8)) & 1u);
            ++at_;
        }
        return v;
    }
    void Skip(std::size_t count)
    {
        at_ += count;
        if (at_ > bytes_.size() * 8)
            failed_ = true;
    }
    // An unsigned Exp-Golomb number; up to 31 leading zeros.
    std::uint64_t Golomb()
    {
        int zeros = 0;
        while (!failed_ && Bits(1) == 0)
            if (++zeros > 31) {
                failed_ = true;
                return 0;
            }
        return failed_ ? 0 : (std::uint64_t{1} << zeros) - 1 + Bits(zeros);
    }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t at_ = 0;
    bool failed_ = false;
};

// The coded picture size of an HEVC sequence parameter set (the NAL unit
// with its two-byte header): what the decoder allocates, whatever the
// boxes around it say.
bool SpsSize(const std::uint8_t* nal, std::size_t size, std::uint64_t& width, std::uint64_t& height)
{
    BitReader bits(nal, size);
    bits.Skip(16 + 4);
    const int subLayers = static_cast<int>(bits.Bits(3));
    bits.Skip(1);
    bits.Skip(96);  // the general profile, tier and level
    std::array<bool, 8> profile{};
    std::array<bool, 8> level{};
    for (int i = 0; i < subLayers; ++i) {
        profile[static_cast<std::size_t>(i)] = bits.Bits(1) != 0;
        level[static_cast<std::size_t>(i)] = bits.Bits(1) != 0;
    }
    if (subLayers > 0)
        bits.Skip(static_cast<std::size_t>(2 * (8 - subLayers)));
    for (int i = 0; i < subLayers; ++i)
        bits.Skip((profile[static_cast<std::size_t>(i)] ? 88u : 0u) + (level[static_cast<std::size_t>(i)] ? 8u : 0u));
    bits.Golomb();
    if (bits.Golomb() == 3)
        bits.Skip(1);
    width = bits.Golomb();
    height = bits.Golomb();
    return !bits.Failed();
}

// The largest frame an AV1 sequence header allows: what the decoder
// allocates for, whatever the boxes around it say.
bool Av1SequenceSize(const std::uint8_t* obu, std::size_t size, std::uint64_t& width, std::uint64_t& height)
{
    BitReader bits(obu, size, /*escaped=*/false);
    bits.Skip(3 + 1);  // profile, still picture
    if (bits.Bits(1) != 0) {
        bits.Skip(5);  // a still picture's reduced header: its level alone
    } else {
        bool decoderModel = false;
        std::uint32_t delayBits = 0;
        if (bits.Bits(1) != 0) {  // timing
            bits.Skip(64);
            if (bits.Bits(1) != 0) {  // equal picture intervals, as a uvlc
                int zeros = 0;
                while (!bits.Failed() && bits.Bits(1) == 0 && zeros < 32)
                    ++zeros;
                bits.Skip(static_cast<std::size_t>(zeros));
            }
            decoderModel = bits.Bits(1) != 0;
            if (decoderModel) {
                delayBits = bits.Bits(5) + 1;
                bits.Skip(32 + 5 + 5);
            }
        }
        const bool displayDelay = bits.Bits(1) != 0;
        const std::uint32_t points = bits.Bits(5) + 1;
        for (std::uint32_t i = 0; i < points && !bits.Failed(); ++i) {
            bits.Skip(12);
            if (bits.Bits(5) > 7)
                bits.Skip(1);
            if (decoderModel && bits.Bits(1) != 0)
                bits.Skip(2 * delayBits + 1);
            if (displayDelay && bits.Bits(1) != 0)
                bits.Skip(4);
        }
    }
    const int widthBits = static_cast<int>(bits.Bits(4)) + 1;
    const int heightBits = static_cast<int>(bits.Bits(4)) + 1;
    width = std::uint64_t{bits.Bits(widthBits)} + 1;
    height = std::uint64_t{bits.Bits(heightBits)} + 1;
    return !bits.Failed();
}

// The frame size of the sequence header that starts an AV1 picture's data
// (after any temporal delimiter), from its first bytes.
bool Av1CodedSize(ByteSource& file, std::uint64_t offset, std::uint64_t& width, std::uint64_t& height)
{
    std::array<std::uint8_t, 256> data{};
    const std::size_t got = file.ReadAt(offset, data.data(), data.size());
    std::size_t at = 0;
    for (int units = 0; units < 4 && at < got; ++units) {
        const std::uint8_t header = data[at++];
        const int type = header >> 3 & 15;
        if (header & 4)
            ++at;  // the extension
        std::uint64_t length = got - std::min(at, got);
        if (header & 2) {
            length = 0;
            for (int i = 0; i < 8 && at < got; ++i) {
                const std::uint8_t b = data[at++];
                length |= std::uint64_t{b & 0x7Fu} << (7 * i);
                if (!(b & 0x80))
                    break;
            }
        }
        if (at > got)
            return false;
        if (type == 1)
            return Av1SequenceSize(data.data() + at, static_cast<std::size_t>(std::min<std::uint64_t>(length, got - at)),
                                   width, height);
        if (length > got - at)
            return false;
        at += static_cast<std::size_t>(length);
    }
    return false;
}

struct Box {
    std::uint32_t type = 0;
    std::uint64_t start = 0;    // of the box
    std::uint64_t payload = 0;  // of what follows its header
    std::uint64_t end = 0;
};

// The walk through a file's boxes: what it found of the items, their
// places and properties, and whether it had to stop.
class Walk {
public:
    explicit Walk(ByteSource& file) : file_(file) {}

    bool ReadMeta(std::uint64_t payload, std::uint64_t end);

    HeaderFault fault = HeaderFault::None;
    bool picture = false;  // the handler is 'pict'
    bool hasPrimary = false;
    std::uint32_t primary = 0;
    std::unordered_map<std::uint32_t, std::uint32_t> itemTypes;
    std::unordered_map<std::uint32_t, Location> locations;
    std::vector<Property> properties;
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> associations;
    std::vector<Reference> references;
    std::uint64_t idatSize = 0;
    int boxes = 0;

private:
    bool Damaged()
    {
        if (fault == HeaderFault::None)
            fault = HeaderFault::Damaged;
        return false;
    }
    bool Ok() const { return fault == HeaderFault::None; }
    // `count` bytes (up to 8), big-endian, that must lie before `end`.
    std::uint64_t Read(int count, std::uint64_t end);
    bool Header(std::uint64_t end, Box& box);
    void SkipTo(std::uint64_t at);
    bool Children(std::uint64_t from, std::uint64_t end, bool (Walk::*each)(const Box&));

    bool MetaChild(const Box& box);
    bool InfoEntry(const Box& box);
    bool Locations(const Box& box);
    bool PropertiesChild(const Box& box);
    bool PropertyBox(const Box& box);
    bool Associations(const Box& box);
    bool ReferenceBox(const Box& box);
    void CodingConfig(const Box& box, struct Property& property);

    ByteSource& file_;
    std::unique_ptr<ForwardReader> in_;
    std::size_t extents_ = 0;
    std::size_t associationCount_ = 0;
    std::size_t referenceCount_ = 0;
    int referenceVersion_ = 0;
};

std::uint64_t Walk::Read(int count, std::uint64_t end)
{
    if (!Ok())
        return 0;
    if (in_->Position() + static_cast<std::uint64_t>(count) > end) {
        Damaged();
        return 0;
    }
    std::uint64_t v = 0;
    for (int i = 0; i < count; ++i) {
        const int b = in_->Byte();
        if (b < 0) {
            fault = HeaderFault::Ended;
            return 0;
        }
        v = v << 8 | static_cast<std::uint64_t>(b);
    }
    return v;
}

bool Walk::Header(std::uint64_t end, Box& box)
{
    box.start = in_->Position();
    if (++boxes > kMostBoxes)
        return Damaged();
    const std::uint64_t size = Read(4, end);
    box.type = static_cast<std::uint32_t>(Read(4, end));
    if (!Ok())
        return false;
    if (size == 1) {
        const std::uint64_t large = Read(8, end);
        if (!Ok() || large < 16 || large > end - box.start)
            return Damaged();
        box.end = box.start + large;
    } else if (size == 0) {
        box.end = end;  // to the end of what holds it
    } else {
        if (size < 8 || size > end - box.start)
            return Damaged();
        box.end = box.start + size;
    }
    box.payload = in_->Position();
    if (box.type == FourCC("uuid")) {
        if (box.end - box.payload < 16)
            return Damaged();
        box.payload += 16;
        SkipTo(box.payload);
    }
    return true;
}

void Walk::SkipTo(std::uint64_t at)
{
    if (at > in_->Position())
        in_->Skip(at - in_->Position());
}

bool Walk::Children(std::uint64_t from, std::uint64_t end, bool (Walk::*each)(const Box&))
{
    SkipTo(from);
    while (Ok() && in_->Position() < end) {
        Box box;
        if (!Header(end, box) || !(this->*each)(box))
            return false;
        if (in_->Position() > box.end)
            return Damaged();
        SkipTo(box.end);
    }
    return Ok();
}

bool Walk::ReadMeta(std::uint64_t payload, std::uint64_t end)
{
    in_ = std::make_unique<ForwardReader>(file_, payload);
    Read(4, end);  // version and flags
    return Ok() && Children(payload + 4, end, &Walk::MetaChild);
}

bool Walk::MetaChild(const Box& box)
{
    switch (box.type) {
    case FourCC("hdlr"):
        Read(8, box.end);
        picture = Read(4, box.end) == FourCC("pict");
        return Ok();
    case FourCC("pitm"): {
        const int version = static_cast<int>(Read(1, box.end));
        Read(3, box.end);
        primary = static_cast<std::uint32_t>(Read(version == 0 ? 2 : 4, box.end));
        hasPrimary = Ok();
        return Ok();
    }
    case FourCC("iinf"): {
        const int version = static_cast<int>(Read(1, box.end));
        Read(3, box.end);
        Read(version == 0 ? 2 : 4, box.end);  // the entry count: the boxes tell
        return Ok() && Children(in_->Position(), box.end, &Walk::InfoEntry);
    }
    case FourCC("iloc"): return Locations(box);
    case FourCC("iprp"): return Children(box.payload, box.end, &Walk::PropertiesChild);
    case FourCC("iref"):
        referenceVersion_ = static_cast<int>(Read(1, box.end));
        Read(3, box.end);
        return Ok() && Children(in_->Position(), box.end, &Walk::ReferenceBox);
    case FourCC("idat"): idatSize = box.end - box.payload; return true;
    default: return true;
    }
}

bool Walk::InfoEntry(const Box& box)
{
    if (box.type != FourCC("infe"))
        return true;
    const int version = static_cast<int>(Read(1, box.end));
    Read(3, box.end);
    if (version < 2)
        return Ok();  // no item type: not a picture
    const auto id = static_cast<std::uint32_t>(Read(version == 2 ? 2 : 4, box.end));
    Read(2, box.end);  // protection
    const auto type = static_cast<std::uint32_t>(Read(4, box.end));
    if (!Ok())
        return false;
    if (itemTypes.size() >= kMostItems)
        return Damaged();
    itemTypes.emplace(id, type);
    return true;
}

bool Walk::Locations(const Box& box)
{
    const int version = static_cast<int>(Read(1, box.end));
    Read(3, box.end);
    const int sizes = static_cast<int>(Read(1, box.end));
    const int more = static_cast<int>(Read(1, box.end));
    const int offsetSize = sizes >> 4;
    const int lengthSize = sizes & 15;
    const int baseSize = more >> 4;
    const int indexSize = version >= 1 ? more & 15 : 0;
    const auto valid = [](int size) { return size == 0 || size == 4 || size == 8; };
    if (!Ok() || version > 2 || !valid(offsetSize) || !valid(lengthSize) || !valid(baseSize) || !valid(indexSize))
        return Damaged();
    const std::uint64_t items = Read(version < 2 ? 2 : 4, box.end);
    for (std::uint64_t i = 0; i < items && Ok(); ++i) {
        const auto id = static_cast<std::uint32_t>(Read(version < 2 ? 2 : 4, box.end));
        Location place;
        if (version >= 1)
            place.method = static_cast<int>(Read(2, box.end) & 15);
        const std::uint64_t dataReference = Read(2, box.end);
        place.base = Read(baseSize, box.end);
        const std::uint64_t count = Read(2, box.end);
        if (!Ok())
            return false;
        if (dataReference != 0 || locations.size() >= kMostItems || extents_ + count > kMostExtents)
            return Damaged();
        extents_ += count;
        place.extents.reserve(count);
        for (std::uint64_t e = 0; e < count; ++e) {
            Read(indexSize, box.end);
            Extent extent;
            extent.offset = Read(offsetSize, box.end);
            extent.length = Read(lengthSize, box.end);
            place.extents.push_back(extent);
        }
        locations.emplace(id, std::move(place));
    }
    return Ok();
}

bool Walk::PropertiesChild(const Box& box)
{
    if (box.type == FourCC("ipco"))
        return Children(box.payload, box.end, &Walk::PropertyBox);
    if (box.type == FourCC("ipma"))
        return Associations(box);
    return true;
}

void Walk::CodingConfig(const Box& box, struct Property& property)
{
    if (box.type == FourCC("av1C")) {
        Read(2, box.end);
        const auto flags = static_cast<int>(Read(1, box.end));
        property.bits = flags & 0x40 ? (flags & 0x20 ? 12 : 10) : 8;
        const bool mono = flags & 0x10;
        const bool x = flags & 0x08;
        const bool y = flags & 0x04;
        property.halfSamples = mono ? 2 : 2 + (x ? (y ? 1 : 2) : 4);
        return;
    }
    // hvcC: the chroma format and bit depth, then the parameter sets, of
    // which the sequence's gives the coded size.
    Read(16, box.end);
    const auto chroma = static_cast<int>(Read(1, box.end) & 3);
    property.bits = static_cast<int>(Read(1, box.end) & 7) + 8;
    Read(4, box.end);
    static constexpr std::array<int, 4> halfSamples = {2, 3, 4, 6};
    property.halfSamples = halfSamples[static_cast<std::size_t>(chroma)];
    const std::uint64_t arrays = Read(1, box.end);
    for (std::uint64_t a = 0; a < arrays && Ok(); ++a) {
        const auto kind = static_cast<int>(Read(1, box.end) & 63);
        const std::uint64_t units = Read(2, box.end);
        for (std::uint64_t u = 0; u < units && Ok(); ++u) {
            const std::uint64_t length = Read(2, box.end);
            if (!Ok() || in_->Position() + length > box.end) {
                Damaged();
                return;
            }
            if (kind != 33 || property.width != 0) {
                in_->Skip(length);
                continue;
            }
            std::vector<std::uint8_t> nal(length);
            for (auto& b : nal)
                b = static_cast<std::uint8_t>(Read(1, box.end));
            std::uint64_t width = 0;
            std::uint64_t height = 0;
            if (Ok() && SpsSize(nal.data(), nal.size(), width, height)) {
                property.width = width;
                property.height = height;
            }
        }
    }
}

bool Walk::PropertyBox(const Box& box)
{
    if (properties.size() >= kMostProperties)
        return Damaged();
    struct Property property;
    property.type = box.type;
    switch (box.type) {
    case FourCC("ispe"):
        Read(4, box.end);
        property.width = Read(4, box.end);
        property.height = Read(4, box.end);
        break;
    case FourCC("irot"): property.turn = static_cast<int>(Read(1, box.end) & 3); break;
    case FourCC("imir"): property.turn = static_cast<int>(Read(1, box.end) & 1); break;
    case FourCC("clap"): {
        std::array<std::uint64_t, 4> v{};
        for (auto& n : v)
            n = Read(4, box.end);
        Read(16, box.end);  // the offsets move the aperture, not its size
        if (!Ok() || v[1] == 0 || v[3] == 0)
            return Damaged();
        property.width = (v[0] + v[1] / 2) / v[1];
        property.height = (v[2] + v[3] / 2) / v[3];
        break;
    }
    case FourCC("pixi"): {
        Read(4, box.end);
        const std::uint64_t channels = Read(1, box.end);
        for (std::uint64_t c = 0; c < channels && Ok(); ++c)
            property.bits = std::max(property.bits, static_cast<int>(Read(1, box.end)));
        break;
    }
    case FourCC("hvcC"):
    case FourCC("av1C"): CodingConfig(box, property); break;
    case FourCC("auxC"): {
        Read(4, box.end);
        std::string type;
        while (Ok() && in_->Position() < box.end && type.size() < 256) {
            const auto c = static_cast<char>(Read(1, box.end));
            if (c == '\0')
                break;
            type.push_back(c);
        }
        property.alpha = type == "urn:mpeg:hevc:2015:auxid:1" || type == "urn:mpeg:mpegB:cicp:systems:auxiliary:alpha";
        break;
    }
    default: break;
    }
    if (!Ok())
        return false;
    properties.push_back(property);
    return true;
}

bool Walk::Associations(const Box& box)
{
    const int version = static_cast<int>(Read(1, box.end));
    const std::uint64_t flags = Read(3, box.end);
    const std::uint64_t entries = Read(4, box.end);
    for (std::uint64_t i = 0; i < entries && Ok(); ++i) {
        const auto id = static_cast<std::uint32_t>(Read(version < 1 ? 2 : 4, box.end));
        const std::uint64_t count = Read(1, box.end);
        if (!Ok())
            return false;
        if (associationCount_ + count > kMostAssociations)
            return Damaged();
        associationCount_ += count;
        std::vector<std::uint32_t>& list = associations[id];
        for (std::uint64_t a = 0; a < count && Ok(); ++a)
            list.push_back(static_cast<std::uint32_t>(flags & 1 ? Read(2, box.end) & 0x7FFF : Read(1, box.end) & 0x7F));
    }
    return Ok();
}

bool Walk::ReferenceBox(const Box& box)
{
    Reference reference;
    reference.type = box.type;
    reference.from = static_cast<std::uint32_t>(Read(referenceVersion_ == 0 ? 2 : 4, box.end));
    const std::uint64_t count = Read(2, box.end);
    if (!Ok())
        return false;
    if (references.size() >= kMostReferences || referenceCount_ + count > kMostReferences)
        return Damaged();
    referenceCount_ += count;
    for (std::uint64_t i = 0; i < count && Ok(); ++i)
        reference.to.push_back(static_cast<std::uint32_t>(Read(referenceVersion_ == 0 ? 2 : 4, box.end)));
    if (box.type == FourCC("dimg") || box.type == FourCC("auxl"))
        references.push_back(std::move(reference));
    return Ok();
}

// One top-level box's header, read at `at`: false at the end of the file
// or when the header makes no sense (`damaged`).
bool TopLevelBox(ByteSource& file, std::uint64_t fileSize, std::uint64_t at, Box& box, bool& damaged)
{
    std::array<std::uint8_t, 16> bytes{};
    const std::size_t got = file.ReadAt(at, bytes.data(), bytes.size());
    damaged = false;
    if (got < 8)
        return false;
    box.start = at;
    box.type = Big32(bytes.data() + 4);
    const std::uint64_t size = Big32(bytes.data());
    box.payload = at + 8;
    if (size == 1) {
        if (got < 16)
            return false;
        const std::uint64_t large = std::uint64_t{Big32(bytes.data() + 8)} << 32 | Big32(bytes.data() + 12);
        box.payload = at + 16;
        if (large < 16 || large > UINT64_MAX - at) {
            damaged = true;
            return false;
        }
        box.end = at + large;
    } else if (size == 0) {
        box.end = fileSize;  // to the end of the file
    } else if (size < 8) {
        damaged = true;
        return false;
    } else {
        box.end = at + size;
    }
    return true;
}

// Where each extent of an item lies in the file: all of it within, or the
// file is cut off (Ended). Adds their length to `coded`.
HeaderFault CheckLocation(const Walk& walk, std::uint32_t id, std::uint64_t fileSize, std::uint64_t& coded)
{
    const auto place = walk.locations.find(id);
    if (place == walk.locations.end())
        return HeaderFault::Damaged;
    const Location& l = place->second;
    if (l.method != 0 && l.method != 1)
        return HeaderFault::Damaged;
    const std::uint64_t room = l.method == 0 ? fileSize : walk.idatSize;
    for (const Extent& e : l.extents) {
        if (e.offset > UINT64_MAX - l.base)
            return HeaderFault::Damaged;
        const std::uint64_t start = l.base + e.offset;
        const std::uint64_t length = e.length == 0 ? (start < room ? room - start : 0) : e.length;
        if (start > room || length > room - start)
            return l.method == 0 ? HeaderFault::Ended : HeaderFault::Damaged;
        coded += length;
    }
    return HeaderFault::None;
}

PictureHeader Faulty(PictureFormat format, HeaderFault fault)
{
    PictureHeader header;
    header.format = format;
    header.fault = fault;
    return header;
}

// What the walk found of the primary picture.
PictureHeader PrimaryHeader(ByteSource& file, const Walk& walk, PictureFormat brand, std::uint64_t fileSize)
{
    const auto damaged = [&] { return Faulty(brand, HeaderFault::Damaged); };
    if (!walk.picture || !walk.hasPrimary)
        return damaged();
    const auto typeOf = [&](std::uint32_t id) -> std::uint32_t {
        const auto t = walk.itemTypes.find(id);
        return t == walk.itemTypes.end() ? 0 : t->second;
    };
    // The properties of an item, in the order they are to be applied.
    bool badIndex = false;
    const auto propertiesOf = [&](std::uint32_t id) {
        std::vector<const Property*> list;
        const auto a = walk.associations.find(id);
        if (a != walk.associations.end())
            for (std::uint32_t index : a->second) {
                if (index == 0)
                    continue;
                if (index > walk.properties.size()) {
                    badIndex = true;
                    continue;
                }
                list.push_back(&walk.properties[index - 1]);
            }
        return list;
    };
    const auto first = [](const std::vector<const Property*>& list, std::uint32_t type) -> const Property* {
        for (const Property* p : list)
            if (p->type == type)
                return p;
        return nullptr;
    };

    const std::uint32_t type = typeOf(walk.primary);
    const std::vector<const Property*> own = propertiesOf(walk.primary);
    // The coded pictures: the primary one, or a grid's tiles.
    std::vector<std::uint32_t> coded;
    if (type == FourCC("grid")) {
        for (const Reference& r : walk.references)
            if (r.type == FourCC("dimg") && r.from == walk.primary)
                coded.insert(coded.end(), r.to.begin(), r.to.end());
    } else {
        coded.push_back(walk.primary);
    }
    if (coded.empty() || coded.size() > kMostItems)
        return damaged();
    const std::uint32_t coding = typeOf(coded.front());
    if (coding != FourCC("hvc1") && coding != FourCC("av01"))
        return damaged();
    for (std::uint32_t tile : coded)
        if (typeOf(tile) != coding)
            return damaged();
    const PictureFormat format = coding == FourCC("av01") ? PictureFormat::Avif : PictureFormat::Heif;
    const std::vector<const Property*> tileProperties = propertiesOf(coded.front());
    const Property* size = first(own, FourCC("ispe"));
    const Property* tileSize = first(tileProperties, FourCC("ispe"));
    if (badIndex || !size || !tileSize || size->width == 0 || size->height == 0 || tileSize->width == 0 ||
        tileSize->height == 0)
        return Faulty(format, HeaderFault::Damaged);

    // The data must all be there: the picture's (a grid's description and
    // every tile), and its alpha plane's.
    std::uint64_t codedBytes = 0;
    HeaderFault fault = CheckLocation(walk, walk.primary, fileSize, codedBytes);
    if (type == FourCC("grid"))
        for (std::uint32_t tile : coded)
            if (fault == HeaderFault::None)
                fault = CheckLocation(walk, tile, fileSize, codedBytes);
    bool alpha = false;
    int alphaBits = 8;
    for (const Reference& r : walk.references) {
        if (r.type != FourCC("auxl") || std::find(r.to.begin(), r.to.end(), walk.primary) == r.to.end())
            continue;
        const std::vector<const Property*> aux = propertiesOf(r.from);
        const Property* auxC = first(aux, FourCC("auxC"));
        if (!auxC || !auxC->alpha)
            continue;
        alpha = true;
        if (const Property* config = first(aux, coding == FourCC("av01") ? FourCC("av1C") : FourCC("hvcC")))
            alphaBits = std::max(alphaBits, config->bits);
        if (fault == HeaderFault::None && typeOf(r.from) != FourCC("grid"))
            fault = CheckLocation(walk, r.from, fileSize, codedBytes);
    }
    if (fault != HeaderFault::None)
        return Faulty(format, fault);

    // The size and the way up. The decoder applies the file's crop,
    // rotation and mirroring in the order the picture lists them; the EXIF
    // orientation a HEIF may also carry is left alone, as the format asks
    // (phones write both, and applying both would turn the picture twice).
    // libheif's own encoder (1.15) gives a turned picture the size it has
    // upright, where the format asks for the size the picture is coded at
    // (as phones write it). When the coding says the picture lies the
    // other way, the coding is believed.
    std::uint64_t width = size->width;
    std::uint64_t height = size->height;
    const std::uint32_t configType = coding == FourCC("av01") ? FourCC("av1C") : FourCC("hvcC");
    const Property* config = first(tileProperties, configType);
    // The size the coding of a picture (of each tile) gives: its HEVC
    // configuration's parameter set, or the sequence header at the start
    // of its AV1 data; 0 when it tells none.
    const auto codedSize = [&](std::uint32_t id, const Property* itsConfig, std::uint64_t& w, std::uint64_t& h) {
        w = itsConfig ? itsConfig->width : 0;
        h = itsConfig ? itsConfig->height : 0;
        if (coding != FourCC("av01"))
            return;
        const Location& place = walk.locations.at(id);
        if (place.method != 0 || place.extents.empty() ||
            !Av1CodedSize(file, place.base + place.extents.front().offset, w, h))
            w = h = 0;
    };
    std::uint64_t codedWidth = 0;
    std::uint64_t codedHeight = 0;
    codedSize(coded.front(), config, codedWidth, codedHeight);
    const auto fits = [](std::uint64_t coded, std::uint64_t side) { return coded >= side && coded - side < 64; };
    int quarters = 0;
    for (const Property* p : own)
        quarters += p->type == FourCC("irot") ? p->turn : 0;
    if (quarters % 2 == 1 && type != FourCC("grid") && codedWidth > 0 &&
        !(fits(codedWidth, width) && fits(codedHeight, height)) && fits(codedWidth, height) &&
        fits(codedHeight, width))
        std::swap(width, height);
    Turn turn;
    bool transformed = false;
    for (const Property* p : own) {
        if (p->type == FourCC("clap")) {
            if (p->width == 0 || p->height == 0)
                return Faulty(format, HeaderFault::Damaged);
            width = std::min(width, p->width);
            height = std::min(height, p->height);
            transformed = true;
        } else if (p->type == FourCC("irot")) {
            turn = turn.Then({(4 - p->turn) % 4, false});
            if (p->turn % 2 == 1)
                std::swap(width, height);
            transformed = true;
        } else if (p->type == FourCC("imir")) {
            // Axis 0 exchanges top and bottom, 1 left and right.
            turn = turn.Then(p->turn == 1 ? Turn{0, true} : Turn{2, true});
            transformed = true;
        }
    }
    if (width > INT32_MAX || height > INT32_MAX)
        return Faulty(format, HeaderFault::Damaged);

    PictureHeader header;
    header.format = format;
    header.orientation = turn.Orientation();
    header.width = static_cast<std::int64_t>(turn.Sideways() ? height : width);
    header.height = static_cast<std::int64_t>(turn.Sideways() ? width : height);
    header.scans = 1;

    // What libheif holds at once, decoding: the coded data it reads, the
    // decoder's own planes for each picture it decodes (one tile on each
    // of its threads for a grid), the YCbCr planes of the whole picture,
    // the alpha plane, the interleaved RGB(A) picture converted from them,
    // and that picture once more while it is cropped, turned or mirrored.
    // Samples of more than 8 bits take 2 bytes. The coded size a tile's
    // parameter set gives counts when it is larger than its boxes say:
    // that is what the decoder allocates.
    // Every tile counts as the largest: each may have a configuration of
    // its own.
    const Property* pixi = first(own, FourCC("pixi"));
    int bits = pixi ? pixi->bits : 8;
    std::uint64_t halfSamples = 0;
    std::uint64_t tilePixels = 0;
    for (std::size_t i = 0; i < coded.size(); ++i) {
        const std::vector<const Property*> its = i == 0 ? tileProperties : propertiesOf(coded[i]);
        const Property* itsSize = first(its, FourCC("ispe"));
        const Property* itsConfig = first(its, configType);
        std::uint64_t w = 0;
        std::uint64_t h = 0;
        if (i == 0) {
            w = codedWidth;
            h = codedHeight;
        } else {
            codedSize(coded[i], itsConfig, w, h);
        }
        if (w > UINT32_MAX || h > UINT32_MAX)
            w = h = 0;
        w = std::max(w, itsSize ? itsSize->width : tileSize->width);
        h = std::max(h, itsSize ? itsSize->height : tileSize->height);
        tilePixels = std::max(tilePixels, w * h);
        bits = std::max(bits, itsConfig ? itsConfig->bits : 8);
        halfSamples = std::max<std::uint64_t>(halfSamples, itsConfig && itsConfig->halfSamples ? itsConfig->halfSamples : 6);
    }
    const std::uint64_t sampleBytes = bits > 8 ? 2 : 1;
    const std::uint64_t pixels = size->width * size->height;
    // A single coded picture is decoded whole, at its coded size.
    const std::uint64_t planes =
        (type == FourCC("grid") ? pixels : std::max(pixels, tilePixels)) * halfSamples * sampleBytes / 2;
    const std::uint64_t decoders =
        type == FourCC("grid")
            ? std::min<std::uint64_t>(coded.size(), kTileThreads) * tilePixels * halfSamples * sampleBytes
            : tilePixels * halfSamples * sampleBytes / 2;
    const std::uint64_t alphaBytes = alpha ? pixels * (alphaBits > 8 ? 2 : 1) * 3 : 0;
    const std::uint64_t interleaved = pixels * (alpha ? 4 : 3);
    header.decoderBytes = codedBytes + decoders + planes + alphaBytes + interleaved * (transformed ? 2 : 1);
    return header;
}

// The format of a file whose first bytes are `start`, from its 'ftyp'.
PictureFormat FormatOfStart(ByteSource& file)
{
    std::array<std::uint8_t, kRecogniseBytes> start{};
    const std::size_t got = file.ReadAt(0, start.data(), start.size());
    return HeifBrandFormat(start.data(), got);
}

}  // namespace

PictureFormat HeifBrandFormat(const std::uint8_t* start, std::size_t count)
{
    std::array<std::uint32_t, kRecogniseBytes / 4> brands{};
    return BrandFormat(brands.data(), Brands(start, count, brands.data(), brands.size()));
}

PictureHeader ReadHeifHeader(ByteSource& file, const PictureBudget& budget)
{
    PictureFormat format = FormatOfStart(file);
    if (format == PictureFormat::Unknown)
        return {};
    const std::uint64_t fileSize = file.Size();
    if (fileSize == ByteSource::kUnknownSize)
        return Faulty(format, HeaderFault::Damaged);
    // The whole 'ftyp' may name more brands than the first bytes show.
    Box box;
    bool damaged = false;
    if (!TopLevelBox(file, fileSize, 0, box, damaged) || box.end > fileSize)
        return Faulty(format, damaged ? HeaderFault::Damaged : HeaderFault::Ended);
    {
        const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(box.end, 16 + 4 * kMostBrands));
        std::vector<std::uint8_t> ftyp(length);
        ftyp.resize(file.ReadAt(0, ftyp.data(), length));
        std::vector<std::uint32_t> brands(kMostBrands + 1);
        const PictureFormat named =
            BrandFormat(brands.data(), Brands(ftyp.data(), ftyp.size(), brands.data(), brands.size()));
        if (named != PictureFormat::Unknown)
            format = named;
    }
    // The top-level boxes up to the 'meta', the picture's description:
    // the others (the pictures' data) are passed over unread.
    std::uint64_t at = box.end;
    for (int count = 1;; ++count) {
        if (count > kMostTopLevelBoxes)
            return Faulty(format, HeaderFault::Damaged);
        if (at >= fileSize)
            return Faulty(format, HeaderFault::Damaged);  // no description at all
        if (!TopLevelBox(file, fileSize, at, box, damaged))
            return Faulty(format, damaged ? HeaderFault::Damaged : HeaderFault::Ended);
        if (box.type == FourCC("meta"))
            break;
        if (box.end > fileSize)
            return Faulty(format, HeaderFault::Ended);
        at = box.end;
    }
    if (box.end - box.start > budget.bytesBeforePixels)
        return Faulty(format, HeaderFault::TooMuchBeforePixels);
    if (box.end > fileSize)
        return Faulty(format, HeaderFault::Ended);
    Walk walk(file);
    if (!walk.ReadMeta(box.payload, box.end))
        return Faulty(format, walk.fault);
    return PrimaryHeader(file, walk, format, fileSize);
}

bool IsHeifComplete(ByteSource& file)
{
    const std::uint64_t fileSize = file.Size();
    if (fileSize == ByteSource::kUnknownSize || FormatOfStart(file) == PictureFormat::Unknown)
        return false;
    std::uint64_t at = 0;
    for (int count = 0; at < fileSize; ++count) {
        Box box;
        bool damaged = false;
        if (count >= kMostTopLevelBoxes || !TopLevelBox(file, fileSize, at, box, damaged) || box.end > fileSize ||
            box.end < box.payload)
            return false;
        at = box.end;
    }
    const PictureHeader header = ReadHeifHeader(file, PictureBudget{});
    return header.Usable() && header.fault == HeaderFault::None;
}

namespace {

// libheif reads the file through the open device, as it needs it: the
// boxes, then the coded data of the pictures it decodes.
struct DeviceReader {
    QIODevice* device = nullptr;
    std::int64_t size = 0;

    static std::int64_t Position(void* self) { return static_cast<DeviceReader*>(self)->device->pos(); }
    static int Read(void* data, std::size_t size, void* self)
    {
        QIODevice* device = static_cast<DeviceReader*>(self)->device;
        if (size > static_cast<std::size_t>(INT64_MAX))
            return -1;
        const qint64 got = device->read(static_cast<char*>(data), static_cast<qint64>(size));
        return got == static_cast<qint64>(size) ? 0 : -1;
    }
    static int Seek(std::int64_t position, void* self)
    {
        return static_cast<DeviceReader*>(self)->device->seek(position) ? 0 : -1;
    }
    static heif_reader_grow_status Grow(std::int64_t target, void* self)
    {
        return target <= static_cast<DeviceReader*>(self)->size ? heif_reader_grow_status_size_reached
                                                                 : heif_reader_grow_status_size_beyond_eof;
    }
};

struct ContextFree {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleRelease {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct OptionsFree {
    void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};

void ReleaseImage(void* image)
{
    heif_image_release(static_cast<heif_image*>(image));
}

// The primary picture, upright, as the RGB(A) libheif gives it: alpha is
// kept, and the caller turns it into the screen's format as it does the
// toolkit's PNG pictures with alpha.
QImage DecodeHeif(QIODevice& file, const PictureHeader& header)
{
    static const bool initialised = heif_init(nullptr).code == heif_error_Ok;
    if (!initialised || !header.Usable())
        return {};
    DeviceReader source{&file, file.size()};
    if (source.size < 0 || !file.seek(0))
        return {};
    heif_reader reader{};
    reader.reader_api_version = 1;
    reader.get_position = &DeviceReader::Position;
    reader.read = &DeviceReader::Read;
    reader.seek = &DeviceReader::Seek;
    reader.wait_for_file_size = &DeviceReader::Grow;

    const std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
    if (!context)
        return {};
    // libheif refuses a file any of whose pictures has a side longer than
    // this, whether it decodes that picture or not: the longest side the
    // header allowed for (with the few pixels a coding pads it by), and at
    // least libheif's own limit, so that a file holding a larger second
    // picture still shows its primary one.
    heif_context_set_maximum_image_size_limit(
        context.get(), static_cast<int>(std::max<std::int64_t>(std::max(header.width, header.height) + 64, 32768)));
    heif_context_set_max_decoding_threads(context.get(), kTileThreads);
    if (heif_context_read_from_reader(context.get(), &reader, &source, nullptr).code != heif_error_Ok)
        return {};
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok || !rawHandle)
        return {};
    const std::unique_ptr<heif_image_handle, HandleRelease> handle(rawHandle);
    const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
    const std::unique_ptr<heif_decoding_options, OptionsFree> options(heif_decoding_options_alloc());
    if (!options)
        return {};
    options->ignore_transformations = 0;
    options->convert_hdr_to_8bit = 1;
    heif_image* image = nullptr;
    if (heif_decode_image(handle.get(), &image, heif_colorspace_RGB,
                          alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get())
                .code != heif_error_Ok ||
        !image)
        return {};
    const int width = heif_image_get_width(image, heif_channel_interleaved);
    const int height = heif_image_get_height(image, heif_channel_interleaved);
    int stride = 0;
    const std::uint8_t* pixels = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
    // The picture must be the one the budget was checked against.
    if (!pixels || QSize(width, height) != UprightSize(header) ||
        heif_image_get_bits_per_pixel_range(image, heif_channel_interleaved) != 8 ||
        stride < width * (alpha ? 4 : 3)) {
        heif_image_release(image);
        return {};
    }
    // A file may store its colours multiplied by their alpha already.
    const QImage::Format format = !alpha ? QImage::Format_RGB888
                                  : heif_image_is_premultiplied_alpha(image) ? QImage::Format_RGBA8888_Premultiplied
                                                                              : QImage::Format_RGBA8888;
    QImage picture(pixels, width, height, stride, format, &ReleaseImage, image);
    if (picture.isNull())
        heif_image_release(image);  // the toolkit took no charge of it
    return picture;
}

constexpr std::array<std::string_view, 3> kHeifEndings = {".heic", ".heif", ".hif"};
constexpr std::array<std::string_view, 1> kAvifEndings = {".avif"};

}  // namespace

bool HeifFamilyFormat::Recognises(const std::uint8_t* start, std::size_t count) const
{
    return HeifBrandFormat(start, count) == Format();
}

PictureHeader HeifFamilyFormat::ReadHeader(ByteSource& file, const PictureBudget& budget) const
{
    return ReadHeifHeader(file, budget);
}

bool HeifFamilyFormat::IsComplete(ByteSource& file) const
{
    return IsHeifComplete(file);
}

QSize HeifFamilyFormat::DecodedSize(const PictureHeader& header, QSize) const
{
    return UprightSize(header);
}

QImage HeifFamilyFormat::Decode(QIODevice& file, const std::string&, const PictureHeader& header, QSize,
                                const PictureBudget&) const
{
    return DecodeHeif(file, header);
}

std::span<const std::string_view> HeifFormat::Endings() const
{
    return kHeifEndings;
}

std::span<const std::string_view> AvifFormat::Endings() const
{
    return kAvifEndings;
}

}  // namespace marlowen
