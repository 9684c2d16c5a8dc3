// marlowen-tool frames GIF OUTDIR: writes every composed frame of a GIF as
// OUTDIR/frame-NNNN.png and prints, a line per frame, its number, the
// interval the viewer shows it for and its disposal method.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include <QImage>
#include <QString>

#include "gif/bmp_renderer.h"
#include "gif/gif_image.h"
#include "gif/gif_playback.h"
#include "gif/gif_reader.h"
#include "formats/gif_first_frame.h"
#include "formats/picture_header.h"

namespace marlowen::tool {

namespace {

// Padding to four digits keeps the names in frame order when sorted, up to 9999: 7 gives
// frame-0007.png. A larger number simply gets longer, as in frame-12000.png, and still fits the
// buffer.
std::string FrameFileName(int number) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%04d.png", number);
    return name;
}

std::string OneLine(const GifFailure& failure) {
    return failure.Description + " (failure " + std::to_string(failure.Number) + ")";
}

}  // namespace

int VerbFrames(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 2) {
        err << "usage: marlowen-tool frames GIF OUTDIR\n";
        return 2;
    }
    const std::string& gifPath = args[0];
    const std::filesystem::path outDir = std::filesystem::path(args[1]);

    // The GIF keeps the budget the pages and the viewer hold it to.
    const PictureBudget budget = DefaultPictureBudget();
    const PictureHeader header = ReadPictureHeader(gifPath, budget);
    if (header.format == PictureFormat::Gif && header.Usable() && !WithinBudget(header, budget)) {
        err << "frames: " << gifPath << " has a logical screen of " << header.width << " x " << header.height
            << " pixels, more than the picture budget of " << (budget.bytes >> 20) << " MiB allows\n";
        return 1;
    }
    auto reader = std::make_shared<cGifReader>();
    cBmpRenderer renderer;
    KeepGifWithinBudget(*reader, renderer, budget);
    if (!reader->Init(gifPath) || !reader->MoveFirst()) {
        err << "frames: cannot read " << gifPath << " as a GIF file\n";
        return 1;
    }
    if (const auto init = renderer.Init(reader); init.Failed()) {
        err << "frames: cannot compose " << gifPath << ": " << OneLine(init.Failure()) << "\n";
        return 1;
    }
    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);
    if (ec || !std::filesystem::is_directory(outDir)) {
        err << "frames: cannot create the folder " << args[1] << "\n";
        return 1;
    }
    if (const auto first = renderer.MoveFirst(); first.Failed() || !first.Value()) {
        err << "frames: cannot read " << gifPath << " as a GIF file\n";
        return 1;
    }

    int number = 0;
    for (;;) {
        const auto moved = renderer.MoveNext();
        if (moved.Failed()) {
            err << "frames: frame " << number + 1 << " of " << gifPath << ": " << OneLine(moved.Failure()) << "\n";
            return 1;
        }
        if (!moved.Value()) {
            // A frame too large to decode ends the walk like the trailer does,
            // but it is a failure, not the end of the animation.
            if (reader->FrameOverMemoryLimit()) {
                err << "frames: frame " << number + 1 << " of " << gifPath << ": "
                    << OneLine(MakeGifFailure(kFailOutOfMemory, "Out of memory")) << "\n";
                return 1;
            }
            break;
        }
        ++number;
        const auto image = Image(renderer);
        if (image.Failed()) {
            err << "frames: frame " << number << " of " << gifPath << ": " << OneLine(image.Failure()) << "\n";
            return 1;
        }
        if (image.Value().isNull()) {
            err << "frames: " << gifPath << " has a logical screen of " << renderer.ScreenWidth() << " x "
                << renderer.ScreenHeight() << " pixels, no picture to write\n";
            return 1;
        }
        const std::filesystem::path file = outDir / FrameFileName(number);
        if (!image.Value().save(QString::fromStdString(file.string()), "PNG")) {
            err << "frames: cannot write " << file.string() << "\n";
            return 1;
        }
        out << number << "\t" << ViewerFrameIntervalMs(reader->DelayTime()) << " ms\tdisposal "
            << reader->DisposalMethod() << "\n";
    }
    if (number == 0) err << "frames: " << gifPath << " holds no frame\n";
    return 0;
}

}  // namespace marlowen::tool
