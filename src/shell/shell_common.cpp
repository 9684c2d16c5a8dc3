/*
 * Builds fonts, pictures and text afresh on each call; NameCursor turns LoadArt's null pixmap into
 * an empty optional.
 */
#include "shell/shell_common.h"

#include <QImageReader>

#include "platform/program_folder.h"

namespace marlowen {

QString CopyrightLine()
{
    return QStringLiteral("Copyright ") + QChar(169) + QStringLiteral(" 2026 The Marlowen authors");
}

QPixmap LoadArt(const char* name)
{
    QImageReader reader(QString::fromStdString(ArtPath(name)));
    const QImage image = reader.read();
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

std::optional<QCursor> NameCursor()
{
    const QPixmap picture = LoadArt("cursor.png");
    if (picture.isNull())
        return std::nullopt;
    return QCursor(picture, 8, 8);
}

QFont NamedFont(const char* family, double points, bool bold, bool italic)
{
    QFont font(QString::fromLatin1(family));
    // Takes fractions, since callers ask for sizes such as 8.25 points.
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

}  // namespace marlowen
