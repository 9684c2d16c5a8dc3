#include "platform/settings.h"

#include <QSettings>
#include <algorithm>
#include <optional>

namespace marlowen {

namespace {

QSettings& Store(std::optional<QSettings>& s)
{
    s.emplace(QSettings::NativeFormat, QSettings::UserScope, "Brisvane", "Brisvane");
    return *s;
}

int IntOr(const QSettings& s, const char* key, int fallback)
{
    bool ok = false;
    const int v = s.value(key).toInt(&ok);
    return ok ? v : fallback;
}

// A value edited by hand stays within what a screen or a book can hold.
int Bounded(int v, int limit)
{
    return std::clamp(v, -limit, limit);
}

}  // namespace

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

BookLook ReadBookLook()
{
    std::optional<QSettings> store;
    const QSettings& s = Store(store);
    BookLook look;
    constexpr int kMostSteps = 1000;
    constexpr int kFarthest = 1000000;
    look.widerSteps = Bounded(IntOr(s, "Book/WiderSteps", look.widerSteps), kMostSteps);
    look.tallerSteps = Bounded(IntOr(s, "Book/TallerSteps", look.tallerSteps), kMostSteps);
    bool okLeft = false, okTop = false;
    const int left = s.value("Book/Left").toInt(&okLeft);
    const int top = s.value("Book/Top").toInt(&okTop);
    if (okLeft && okTop) {
        look.placed = true;
        look.left = Bounded(left, kFarthest);
        look.top = Bounded(top, kFarthest);
    }
    look.aspectRate = IntOr(s, "Book/AspectRate", look.aspectRate ? 1 : 0) != 0;
    look.rollStep = IntOr(s, "Book/RollStep", look.rollStep);
    return look;
}

std::vector<AlbumSpread> ReadAlbumSpreads()
{
    std::optional<QSettings> store;
    QSettings& s = Store(store);
    std::vector<AlbumSpread> spreads;
    const int n = s.beginReadArray("Spreads");
    for (int i = 0; i < n; ++i) {
        s.setArrayIndex(i);
        bool ok = false;
        const int index = s.value("Index").toInt(&ok);
        const QString album = s.value("Album").toString();
        if (ok && !album.isEmpty())
            spreads.push_back({album.toStdString(), index});
    }
    s.endArray();
    return spreads;
}

void WriteBookMemory(const BookLook& look, const std::vector<AlbumSpread>& spreads)
{
    std::optional<QSettings> store;
    QSettings& s = Store(store);
    s.setValue("Book/WiderSteps", look.widerSteps);
    s.setValue("Book/TallerSteps", look.tallerSteps);
    if (look.placed) {
        s.setValue("Book/Left", look.left);
        s.setValue("Book/Top", look.top);
    }
    s.setValue("Book/AspectRate", look.aspectRate ? 1 : 0);
    s.setValue("Book/RollStep", look.rollStep);
    s.remove("Spreads");
    s.beginWriteArray("Spreads", static_cast<int>(spreads.size()));
    for (int i = 0; i < static_cast<int>(spreads.size()); ++i) {
        s.setArrayIndex(i);
        s.setValue("Album", QString::fromStdString(spreads[static_cast<std::size_t>(i)].album));
        s.setValue("Index", spreads[static_cast<std::size_t>(i)].index);
    }
    s.endArray();
    s.sync();
}

}  // namespace marlowen
