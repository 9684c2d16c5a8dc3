/*
 * Keeps one path in the user's native settings; both functions must name the same store and key.
 */
#include "platform/settings.h"

#include <QSettings>

namespace marlowen {

std::string ReadLastAlbum()
{
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, "Brisvane", "Brisvane");
    return s.value("Album/Last").toString().toStdString();
}

void WriteLastAlbum(const std::string& path)
{
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, "Brisvane", "Brisvane");
    s.setValue("Album/Last", QString::fromStdString(path));
    // Writes the value out now, not at a later moment.
    s.sync();
}

}  // namespace marlowen
