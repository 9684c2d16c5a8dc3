// Writes a picture in the format its name ends with (.jpg, .jpeg, .png,
// .webp, .heic, .avif), made by the format's own tools:
//   e2e-format-picture flat OUT WIDTH HEIGHT R,G,B [R,G,B ORIENTATION]
//     one colour, or the first over the top half and the second over the
//     bottom half, upright, stored turned as ORIENTATION says (JPEG: EXIF;
//     HEIC: its container);
//   e2e-format-picture photo OUT WIDTH HEIGHT ORIENTATION
//     the photo-like scene, WIDTH x HEIGHT upright, stored the same way.
#include <QColor>
#include <QFileInfo>
#include <QCoreApplication>
#include <QPainter>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "format_pictures.h"

using namespace marlowen::formatpictures;

namespace {

bool ParseColour(const char* text, QRgb* out)
{
    int r = -1, g = -1, b = -1;
    if (std::sscanf(text, "%d,%d,%d", &r, &g, &b) != 3 || r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255)
        return false;
    *out = qRgb(r, g, b);
    return true;
}

std::string Write(const std::string& path, const QImage& upright, int orientation)
{
    const QString suffix = QFileInfo(QString::fromStdString(path)).suffix().toLower();
    if (suffix == "jpg" || suffix == "jpeg")
        return WriteJpeg(path, upright, orientation, 92);
    if (orientation != 1)
        return "only JPEG and HEIC pictures are stored turned here";
    if (suffix == "png")
        return WritePng(path, upright);
    if (suffix == "webp")
        return WriteWebp(path, upright, WebpKind::Lossy, 90);
    if (suffix == "avif")
        return WriteAvif(path, upright, 90);
    return "no writer for ." + suffix.toStdString();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::string kind = argc > 1 ? argv[1] : "";
    if (argc < 6 || (kind != "flat" && kind != "photo")) {
        std::fprintf(stderr, "usage: e2e-format-picture flat|photo OUT WIDTH HEIGHT ...\n");
        return 2;
    }
    const std::string path = argv[2];
    const int w = std::atoi(argv[3]), h = std::atoi(argv[4]);
    int orientation = 1;
    QImage upright;
    if (w <= 0 || h <= 0) {
        std::fprintf(stderr, "e2e-format-picture: bad size\n");
        return 2;
    }
    if (kind == "photo") {
        orientation = std::atoi(argv[5]);
        upright = PhotoScene(w, h);
    } else {
        QRgb top = 0, bottom = 0;
        if (!ParseColour(argv[5], &top) || (argc > 6 && !ParseColour(argv[6], &bottom))) {
            std::fprintf(stderr, "e2e-format-picture: bad colour\n");
            return 2;
        }
        upright = QImage(w, h, QImage::Format_RGB32);
        upright.fill(top);
        if (argc > 6) {
            QPainter(&upright).fillRect(0, h / 2, w, h - h / 2, QColor(bottom));
            orientation = argc > 7 ? std::atoi(argv[7]) : 1;
        }
    }
    if (orientation < 1 || orientation > 8) {
        std::fprintf(stderr, "e2e-format-picture: bad orientation\n");
        return 2;
    }
    const QString suffix = QFileInfo(QString::fromStdString(path)).suffix().toLower();
    const std::string error = suffix == "heic" ? WriteHeic(path, upright, {90, false, orientation, HeifTurn::Container})
                                               : Write(path, upright, orientation);
    if (!error.empty()) {
        std::fprintf(stderr, "e2e-format-picture: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
