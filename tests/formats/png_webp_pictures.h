#pragma once

// What the PNG and WebP loaders' tests share: files made at run time with
// the platform's tools, read back, measured and compared.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "../pages/photo_fixture.h"

#include "formats/completeness.h"
#include "formats/format_loader.h"
#include "formats/picture_header.h"
#include "formats/picture_loader.h"

namespace marlowen::testing {

// A byte source that counts what it is asked to read.
class CountingSource final : public ByteSource {
public:
    explicit CountingSource(const std::vector<std::uint8_t>& bytes) : inner_(bytes.data(), bytes.size()) {}
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) override
    {
        const std::size_t n = inner_.ReadAt(offset, buffer, count);
        read += n;
        return n;
    }
    std::uint64_t Size() override { return inner_.Size(); }
    std::uint64_t read = 0;

private:
    MemoryByteSource inner_;
};

// Runs a tool to its end; a tool that is missing or fails fails the test.
inline void Run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    ASSERT_TRUE(p.waitForStarted(30000)) << program.toStdString() << " is not installed (scripts/deps.sh installs it)";
    ASSERT_TRUE(p.waitForFinished(300000)) << program.toStdString() << " did not end";
    ASSERT_EQ(p.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAll().toStdString();
}

inline std::vector<std::uint8_t> FileBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = f.readAll();
    return std::vector<std::uint8_t>(all.begin(), all.end());
}

inline void WriteBytes(const QString& path, const std::vector<std::uint8_t>& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())),
              static_cast<qint64>(bytes.size()));
}

// The header a loader reads from a file, and the picture it decodes.
inline PictureHeader HeaderOf(const FormatLoader& loader, const QString& path, const PictureBudget& budget = {})
{
    const std::vector<std::uint8_t> bytes = FileBytes(path);
    MemoryByteSource source(bytes.data(), bytes.size());
    return loader.ReadHeader(source, budget);
}

inline QImage Decoded(const FormatLoader& loader, const QString& path, const PictureHeader& header)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return loader.Decode(f, path.toStdString(), header, QSize(), PictureBudget{});
}

using phototest::Psnr;

// The picture as it shows on black: each colour times its opacity.
inline QImage OverBlack(const QImage& img)
{
    QImage out = img.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const int a = qAlpha(row[x]);
            row[x] = qRgb((qRed(row[x]) * a + 127) / 255, (qGreen(row[x]) * a + 127) / 255,
                          (qBlue(row[x]) * a + 127) / 255);
        }
    }
    return out;
}

// A photograph-like picture: ImageMagick's plasma, smooth and detailed.
inline void MakePhoto(const QString& path, int width, int height, const QStringList& extra = {})
{
    Run("convert", QStringList{"-size", QString("%1x%2").arg(width).arg(height), "-seed", "7", "plasma:fractal",
                               "-blur", "0x1"} +
                       extra + QStringList{path});
}

// A picture read as pages, the viewer and albums read it, through the
// table of loaders: complete, of its natural size, as `made` at its
// natural size, and at a quarter of it.
inline void ExpectReadAsMade(const QString& path, const QImage& made, double leastPsnr)
{
    SCOPED_TRACE(path.toStdString());
    const std::string name = path.toStdString();
    EXPECT_TRUE(IsPictureComplete(name));
    EXPECT_EQ(PictureSize(name), made.size());
    PictureFailure failure;
    const QImage img = ReadPicture(name, &failure);
    EXPECT_FALSE(failure.Failed());
    EXPECT_GE(Psnr(img, made), leastPsnr);
    const QSize quarter = made.size() / 4;
    EXPECT_EQ(ReadPictureScaled(name, quarter).size(), quarter);
}

// A file the program refuses, why, and whether it is complete.
struct RefusedFile {
    const char* name;
    std::vector<std::uint8_t> bytes;
    PictureFailure::Kind kind;
    PictureFailure::Limit limit;
    bool complete;
};

inline void ExpectRefused(const QTemporaryDir& dir, const std::vector<RefusedFile>& files)
{
    for (const RefusedFile& f : files) {
        SCOPED_TRACE(f.name);
        const QString path = dir.filePath(f.name);
        WriteBytes(path, f.bytes);
        PictureFailure failure;
        EXPECT_TRUE(ReadPicture(path.toStdString(), &failure).isNull());
        EXPECT_EQ(failure.kind, f.kind);
        EXPECT_EQ(failure.limit, f.limit);
        EXPECT_EQ(IsPictureComplete(path.toStdString()), f.complete);
    }
}

}  // namespace marlowen::testing
