#include "pages/picture_loader.h"

#include <QImageReader>

#include "platform/canvas.h"
#include "platform/program_folder.h"

namespace marlowen {

QImage ReadPicture(const std::string& path)
{
    QImageReader reader(QString::fromStdString(path));
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(false);
    QImage img = reader.read();
    if (img.isNull())
        return {};
    return img.convertToFormat(QImage::Format_RGB32);
}

bool LoadImageFile(Canvas& target, std::string& path)
{
    if (path.empty()) {
        target.ClearPicture();
        return false;
    }
    QImage img = ReadPicture(path);
    if (img.isNull()) {
        path = FallbackPicturePath();
        img = ReadPicture(path);
    }
    if (img.isNull()) {
        target.ClearPicture();
        return false;
    }
    target.SetPicture(img);
    return true;
}

}  // namespace marlowen
