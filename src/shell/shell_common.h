// Small things the splash and the about box share: their artwork, the
// copyright line and the fonts they ask for.
#pragma once

#include <QCursor>
#include <QFont>
#include <QPixmap>
#include <QString>
#include <optional>

namespace marlowen {

// The copyright line shown by the splash and the about box.
QString CopyrightLine();

// A picture of the program's art folder; a null pixmap when the file is
// missing or unreadable.
QPixmap LoadArt(const char* name);

// The custom pointer shown over the program's name (hotspot 8, 8); nothing
// when its picture is missing.
std::optional<QCursor> NameCursor();

// The named font at the given size; when it is not installed the font
// matcher picks the nearest one.
QFont NamedFont(const char* family, double points, bool bold = false, bool italic = false);

}  // namespace marlowen
