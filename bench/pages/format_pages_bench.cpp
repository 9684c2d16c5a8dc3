// Pages of today's formats, from pictures made at run time by the formats'
// own tools, each against its format's own library decoding to the page's
// size as its peer, in the same run:
//  - page/heic_12mp_ours: a phone's 12-megapixel HEIC portrait (4032 x 3024
//    stored, turned by its container) onto a 200 x 150 page with "Aspect
//    Rate", as the book renders it, against page/heic_12mp_libheif
//    (heif_decode_image of the primary picture, turned, then the same
//    smooth shrink to the page's 113 x 150);
//  - page/webp_12mp_ours: a 12-megapixel WebP download (4000 x 3000, lossy)
//    onto the page, against page/webp_12mp_libwebp (WebPDecode scaling to
//    the page's 200 x 150 as it decodes);
//  - page/png_ours and page/jpeg_ours, for reference: a 12-megapixel PNG
//    and a 12-megapixel JPEG, against page/png_toolkit (the toolkit's PNG
//    reader and the same shrink) and page/jpeg_reader_scaled_decode (the
//    toolkit's JPEG reader at the 1/8 DCT scale that covers the page);
//  - size/bomb_*_40000: the size of a few kilobytes of PNG, WebP, HEIC or
//    AVIF whose header promises 40000 x 40000, refused, against
//    size/bomb_jpeg_40000, today's JPEG bomb refused the same way.
// No thumbnails are read or written: the cache folder cannot be made.
// Prints the ratios and the goal at the end.
//
// Runs on the offscreen platform unless a display is given.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QTemporaryDir>
#include <cstdio>
#include <libheif/heif.h>
#include <map>
#include <memory>
#include <string>
#include <webp/decode.h>

#include "../support/time_keeper.h"
#include "bomb_fixture.h"
#include "format_pictures.h"
#include "formats/picture_loader.h"
#include "pages/page_picture.h"
#include "photo_fixture.h"

namespace {

using namespace marlowen::formatpictures;

// The pictures, written once.
struct Scene {
    QTemporaryDir dir;
    std::string heic, webp, png, jpeg;
    std::map<std::string, std::string> bombs;  // by format
    std::string Path(const char* name) const { return QDir(dir.path()).filePath(name).toStdString(); }

    Scene()
    {
        // A cache home below a plain file is one no thumbnail folder can be
        // made in.
        marlowen::phototest::WriteBytes(Path("not-a-folder"), "x");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(QString::fromStdString(Path("not-a-folder/cache"))));
        heic = Path("IMG_0001.HEIC");
        webp = Path("download.webp");
        png = Path("screenshot.png");
        jpeg = Path("IMG_0002.jpg");
        Must(WriteHeic(heic, PhotoScene(3024, 4032), {90, false, 6, HeifTurn::Container}));
        Must(WriteWebp(webp, PhotoScene(4000, 3000, 2), WebpKind::Lossy, 90));
        Must(WritePng(png, PhotoScene(4000, 3000, 3)));
        Must(WriteJpeg(jpeg, PhotoScene(4000, 3000, 4), 1, 90));
        std::string error;
        const std::pair<const char*, QByteArray> made[] = {
            {"png", PngPromising(40000, 40000)},
            {"webp", WebpPromising(40000, 40000, &error)},
            {"heic", HeifPromising(40000, 40000, false, &error)},
            {"avif", HeifPromising(40000, 40000, true, &error)},
            {"jpeg", marlowen::bombtest::JpegBomb(40000, 40000, true)},
        };
        for (const auto& [format, bytes] : made) {
            if (bytes.isEmpty())
                Must(std::string("could not make the ") + format + " bomb: " + error);
            const std::string path = Path((std::string("bomb.") + format).c_str());
            if (!marlowen::phototest::WriteBytes(path, bytes))
                Must("could not write " + path);
            bombs[format] = path;
        }
    }

    static void Must(const std::string& error)
    {
        if (!error.empty()) {
            std::fprintf(stderr, "format_pages_bench: %s\n", error.c_str());
            std::exit(1);
        }
    }
};
Scene* g_scene = nullptr;

const marlowen::PageLook kLook{QSize(200, 150), 1.0, true, 0xFFFFFFFFu};

void BM_PageOurs(benchmark::State& state, const std::string* path)
{
    for (auto _ : state) {
        QImage page = marlowen::RenderPage(*path, kLook);
        if (page.isNull())
            state.SkipWithError("no page");
        benchmark::DoNotOptimize(page);
    }
}

// The primary picture of a HEIF file as libheif decodes it, turned as its
// container says, shrunk smoothly to the page's size.
void BM_HeicLibheif(benchmark::State& state)
{
    for (auto _ : state) {
        heif_context* context = heif_context_alloc();
        heif_image_handle* handle = nullptr;
        heif_image* image = nullptr;
        QImage page;
        if (heif_context_read_from_file(context, g_scene->heic.c_str(), nullptr).code == heif_error_Ok &&
            heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok &&
            heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr).code ==
                heif_error_Ok) {
            int stride = 0;
            const std::uint8_t* plane = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
            const int w = heif_image_get_width(image, heif_channel_interleaved);
            const int h = heif_image_get_height(image, heif_channel_interleaved);
            const QImage picture(plane, w, h, stride, QImage::Format_RGB888);
            page = picture.scaled(QSize(113, 150), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        if (image)
            heif_image_release(image);
        if (handle)
            heif_image_handle_release(handle);
        heif_context_free(context);
        if (page.isNull())
            state.SkipWithError("libheif could not decode the picture");
        benchmark::DoNotOptimize(page);
    }
}

// libwebp decoding straight to the page's size.
void BM_WebpLibwebp(benchmark::State& state)
{
    for (auto _ : state) {
        QFile file(QString::fromStdString(g_scene->webp));  // read as a page reads its file
        file.open(QIODevice::ReadOnly);
        const QByteArray data = file.readAll();
        WebPDecoderConfig config;
        WebPInitDecoderConfig(&config);
        config.options.use_scaling = 1;
        config.options.scaled_width = 200;
        config.options.scaled_height = 150;
        config.output.colorspace = MODE_BGRA;
        const bool ok = WebPDecode(reinterpret_cast<const std::uint8_t*>(data.constData()),
                                   static_cast<std::size_t>(data.size()), &config) == VP8_STATUS_OK;
        if (!ok)
            state.SkipWithError("libwebp could not decode the picture");
        benchmark::DoNotOptimize(config.output.u.RGBA.rgba);
        WebPFreeDecBuffer(&config.output);
    }
}

void BM_PngToolkit(benchmark::State& state)
{
    for (auto _ : state) {
        QImageReader reader(QString::fromStdString(g_scene->png));
        QImage page = reader.read().scaled(QSize(200, 150), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(page);
    }
}

void BM_JpegFloor(benchmark::State& state)
{
    for (auto _ : state) {
        QImageReader reader(QString::fromStdString(g_scene->jpeg));
        reader.setScaledSize(QSize(500, 375));  // 1/8 from the DCT: the least that covers 200 x 150
        QImage img = reader.read();
        benchmark::DoNotOptimize(img);
    }
}

void BM_BombSize(benchmark::State& state, const char* format)
{
    const std::string& path = g_scene->bombs.at(format);
    for (auto _ : state) {
        marlowen::PictureFailure failure;
        const QSize size = marlowen::PictureSize(path, &failure);
        if (size.isValid() || failure.kind != marlowen::PictureFailure::Kind::OverBudget)
            state.SkipWithError("the bomb was not refused for its budget");
        benchmark::DoNotOptimize(size);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const auto ms = benchmark::kMillisecond;
    auto scene = std::make_unique<Scene>();
    g_scene = scene.get();

    benchmark::RegisterBenchmark("page/heic_12mp_ours", BM_PageOurs, &scene->heic)->Unit(ms)->MinTime(2.0);
    benchmark::RegisterBenchmark("page/heic_12mp_libheif", BM_HeicLibheif)->Unit(ms)->MinTime(2.0);
    benchmark::RegisterBenchmark("page/webp_12mp_ours", BM_PageOurs, &scene->webp)->Unit(ms)->MinTime(2.0);
    benchmark::RegisterBenchmark("page/webp_12mp_libwebp", BM_WebpLibwebp)->Unit(ms)->MinTime(2.0);
    benchmark::RegisterBenchmark("page/png_ours", BM_PageOurs, &scene->png)->Unit(ms)->MinTime(2.0);
    benchmark::RegisterBenchmark("page/png_toolkit", BM_PngToolkit)->Unit(ms)->MinTime(2.0);
    benchmark::RegisterBenchmark("page/jpeg_ours", BM_PageOurs, &scene->jpeg)->Unit(ms)->MinTime(2.0);
    benchmark::RegisterBenchmark("page/jpeg_reader_scaled_decode", BM_JpegFloor)->Unit(ms)->MinTime(2.0);
    for (const char* format : {"png", "webp", "heic", "avif", "jpeg"})
        benchmark::RegisterBenchmark((std::string("size/bomb_") + format + "_40000").c_str(), BM_BombSize, format)
            ->Unit(benchmark::kMicrosecond)->MinTime(0.5);

    benchmark::Initialize(&argc, argv);
    marlowen::bench::TimeKeeper times;
    benchmark::RunSpecifiedBenchmarks(&times);
    times.PrintRatios({
        {"page/heic_12mp_ours", "page/heic_12mp_libheif"},
        {"page/webp_12mp_ours", "page/webp_12mp_libwebp"},
        {"page/png_ours", "page/png_toolkit"},
        {"page/jpeg_ours", "page/jpeg_reader_scaled_decode"},
        {"size/bomb_png_40000", "size/bomb_jpeg_40000"},
        {"size/bomb_webp_40000", "size/bomb_jpeg_40000"},
        {"size/bomb_heic_40000", "size/bomb_jpeg_40000"},
        {"size/bomb_avif_40000", "size/bomb_jpeg_40000"},
    });
    std::printf("goals: a page of a 12-megapixel HEIC or WebP <= 1.3 x its library's decode to the page's size; "
                "a bomb of any format refused at the cost of a JPEG bomb\n");
    benchmark::Shutdown();
    return 0;
}
