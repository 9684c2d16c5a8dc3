// Draws every picture the program ships into a program folder:
//   marlowen-art OUTDIR
// writes OUTDIR/none.err, OUTDIR/art/*.png, OUTDIR/Demo/* and makes
// OUTDIR/Albums. The same input always gives the same bytes.
#include "art_common.h"
#include "art_drawings.h"
#include "gif_writer.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>
#include <exception>

using namespace marlowen::art;

namespace {

void WriteProgramArt(const QDir& out) {
    if (!out.mkpath("art") || !out.mkpath("Demo") || !out.mkpath("Albums"))
        throw std::runtime_error("cannot create the folders in " + out.absolutePath().toStdString());
    // The fallback picture keeps its odd name; the loader finds PNG by content.
    Save(DrawMissingPicture(), out.filePath("none.err"), "PNG");

    const QDir art(out.filePath("art"));
    Save(DrawBook(), art.filePath("book.png"));
    Save(DrawStrip(true), art.filePath("strip_right.png"));
    Save(DrawStrip(false), art.filePath("strip_left.png"));
    Save(DrawIcon(256), art.filePath("icon.png"));
    for (int size : {16, 32, 48, 64, 128}) Save(DrawIcon(size), art.filePath(QString("icon-%1.png").arg(size)));
    Save(DrawSetupsBackground(), art.filePath("setups_back.png"));
    Save(DrawLogo(), art.filePath("logo.png"));
    Save(DrawIllustration(), art.filePath("illustration.png"));
    Save(DrawAboutPicture(), art.filePath("about.png"));
    Save(DrawCursor(), art.filePath("cursor.png"));
}

void WriteDemoPictures(const QDir& out) {
    const QDir demo(out.filePath("Demo"));
    for (const DemoPicture& picture : DrawDemoPictures()) {
        const QString path = demo.filePath(picture.fileName);
        if (picture.fileName.endsWith(".jpg")) {
            Save(picture.frames.front(), path, "JPG", 90);
        } else if (picture.fileName.endsWith(".bmp")) {
            Save(picture.frames.front().convertToFormat(QImage::Format_RGB888), path, "BMP");
        } else {
            std::vector<RgbImage> frames;
            for (const QImage& frame : picture.frames) frames.push_back(ToRgbImage(frame));
            GifOptions options;
            if (frames.size() > 1) {
                options.delaysCs = {picture.delayCs};
                options.loop = true;
            } else {
                options.dither = true;
            }
            const std::vector<uint8_t> gif = EncodeGif(frames, options);
            if (gif.empty()) throw std::runtime_error("cannot encode " + path.toStdString());
            SaveBytes(QByteArray(reinterpret_cast<const char*>(gif.data()), static_cast<qsizetype>(gif.size())), path);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: marlowen-art OUTDIR\n");
        return 2;
    }
    // Drawing needs fonts but no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    try {
        const QDir out(QString::fromLocal8Bit(argv[1]));
        WriteProgramArt(out);
        WriteDemoPictures(out);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "marlowen-art: %s\n", e.what());
        return 1;
    }
    return 0;
}
