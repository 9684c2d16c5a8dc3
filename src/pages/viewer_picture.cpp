#include "pages/viewer_picture.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>

#include "formats/picture_loader.h"

namespace marlowen {

namespace {

// Updated with relaxed order: the count is exact, but reading it says nothing about other data.
std::atomic<std::uint64_t> g_decoded{0};

}  // namespace

bool IsGifPath(const std::string& path)
{
    if (path.size() < 4)
        return false;
    std::string ending = path.substr(path.size() - 4);
    // toupper is undefined for negative values, which a plain char of a non-ASCII name may hold.
    for (char& c : ending)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ending == ".GIF";
}

WindowExtent FitWindowExtent(int naturalWidth, int naturalHeight, int availableWidth, int availableHeight)
{
    if (naturalWidth <= 0 || naturalHeight <= 0 || availableWidth <= 0 || availableHeight <= 0)
        return {naturalWidth, naturalHeight};
    if (naturalWidth <= availableWidth && naturalHeight <= availableHeight)
        return {naturalWidth, naturalHeight};
    // The tighter side decides: 4000 x 3000 in 1920 x 1080 gives min(0.48, 0.36), so 1440 x 1080.
    const double scale = std::min(static_cast<double>(availableWidth) / naturalWidth,
                                  static_cast<double>(availableHeight) / naturalHeight);
    // The clamp keeps a very thin picture's short side from rounding to zero.
    const auto side = [scale](int natural, int available) {
        return std::clamp(static_cast<int>(std::lround(natural * scale)), 1, available);
    };
    return {side(naturalWidth, availableWidth), side(naturalHeight, availableHeight)};
}

ViewerScreen ViewerScreenOf(const QWidget* window)
{
    QScreen* screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return {QRect(0, 0, 1024, 768), 1.0};
    return {screen->availableGeometry(), screen->devicePixelRatio()};
}

ViewerSize SizeForViewer(const QSize& natural, const ViewerScreen& screen)
{
    const QSize available = screen.available.size();
    const WindowExtent e = FitWindowExtent(natural.width(), natural.height(), available.width(), available.height());
    return {e, QSize(std::max(1, static_cast<int>(std::lround(e.width * screen.ratio))),
                     std::max(1, static_cast<int>(std::lround(e.height * screen.ratio))))};
}

QImage AtViewerSize(QImage picture, const ViewerSize& size)
{
    if (picture.isNull())
        return {};
    if (picture.size() != size.device)
        picture = picture.scaled(size.device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Taken from the rounded widths, not the screen's ratio: 1001 units at 1.25 become 1251
    // pixels, and 1251 / 1001 gives back exactly 1001. The window width must not be zero.
    picture.setDevicePixelRatio(static_cast<qreal>(size.device.width()) / size.window.width);
    return picture;
}

QImage PictureForViewer(const std::string& path, const ViewerScreen& screen)
{
    g_decoded.fetch_add(1, std::memory_order_relaxed);
    const QSize natural = PictureSize(path);
    if (!natural.isValid() || natural.isEmpty())
        return {};
    const ViewerSize size = SizeForViewer(natural, screen);
    return AtViewerSize(ReadPictureScaled(path, size.device), size);
}

std::uint64_t ViewerPicturesDecoded()
{
    return g_decoded.load(std::memory_order_relaxed);
}

}  // namespace marlowen
