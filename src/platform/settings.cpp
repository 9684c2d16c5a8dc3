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
    s.sync();
}

int ReadSlideshowSeconds(int fallback)
{
    bool ok = false;
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, "Brisvane", "Brisvane");
    const int seconds = s.value("Book/SlideshowSeconds").toInt(&ok);
    return ok ? seconds : fallback;
}

void WriteSlideshowSeconds(int seconds)
{
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, "Brisvane", "Brisvane");
    s.setValue("Book/SlideshowSeconds", seconds);
    s.sync();
}

}  // namespace marlowen
