#pragma once

// The desktop's shared thumbnails, as the freedesktop.org thumbnail
// standard keeps them: PNG files in $XDG_CACHE_HOME/thumbnails/SIZE/ (or
// ~/.cache/thumbnails/SIZE/), named by the MD5 of the picture's file:// URI,
// holding that URI and the picture's modification time in their text
// chunks. File managers and image viewers write and read the same files, so
// a page of a photo that any program of the desktop has seen needs no
// decoding, and the thumbnails this program writes serve them in turn.
//
// A thumbnail is as untrusted as any picture: its header is read first and
// checked against its folder's size before it is decoded, and one that is
// not what it says is ignored. A thumbnail is only used while its URI, its
// modification time (and its file size, when it gives one) match the file.

#include <QImage>
#include <QSize>
#include <string>
#include <vector>

namespace marlowen {

// The folders of the standard and the longest side of the thumbnails each
// holds. A picture smaller than that is stored at its own size, never
// enlarged.
struct ThumbnailFolder {
    const char* name;
    int size;
};
inline constexpr ThumbnailFolder kThumbnailFolders[] = {
    {"normal", 128}, {"large", 256}, {"x-large", 512}, {"xx-large", 1024}};

// The folders this program writes after it decoded a picture: enough for a
// page of the book at its first sizes, on ordinary and on high-resolution
// screens.
inline constexpr ThumbnailFolder kWrittenThumbnailFolders[] = {{"large", 256}, {"x-large", 512}};

// The URI the standard keys a file by: "file://" and the absolute path with
// "." and ".." taken out, its bytes percent-encoded where a URI path may not
// hold them as they are (letters, digits, "-._~", "!$&'()*+,;=:@" and "/"
// stay), as the desktop's file managers write it. Symbolic links are not
// followed: a picture reached through a link is keyed by the path it was
// opened by, as the other programs key it.
std::string ThumbnailUri(const std::string& path);

// The thumbnail's file name for a URI: the lowercase hexadecimal MD5 of the
// URI, and ".png".
std::string ThumbnailFileName(const std::string& uri);

// The folder of the thumbnail folders: $XDG_CACHE_HOME/thumbnails when that
// variable holds an absolute path, else $HOME/.cache/thumbnails; empty when
// neither is known.
std::string ThumbnailsRoot();

// The size of a thumbnail of a picture of `natural` size in a folder whose
// thumbnails are at most `folderSize` on their longest side.
QSize ThumbnailSize(QSize natural, int folderSize);

// A valid thumbnail of the picture at `path`, whose natural size (upright)
// is `natural`, large enough to give `cover` pixels without enlarging: the
// one of the smallest folder that has one. Null when there is none. Never
// decodes the picture itself.
//
// Only folders the user may trust are read or written: the thumbnail
// folders (`thumbnails/` and each size's folder in it) must be real
// folders, not links, owned by the user and writable by nobody else; the
// others are passed over in silence. A thumbnail's file is walked chunk by
// chunk first: only the standard's keys are read (a compressed one within
// a few kilobytes), everything beside the pixels may take 64 KiB at most,
// and the pixels what the thumbnail's size may take; one over those bounds
// is ignored, and the pixels of one whose keys do not match the file are
// never decoded.
QImage ReadThumbnail(const std::string& path, QSize natural, QSize cover);

// The thumbnails of kWrittenThumbnailFolders that a picture lacks, and what
// they will say of its file, taken before the picture is decoded: a file
// changed meanwhile gets thumbnails that are stale at once, never ones that
// pass for the new contents. A folder whose size is not smaller than the
// picture gets none (the picture itself is as cheap to read), nor does a
// picture inside the thumbnail folders.
struct ThumbnailPlan {
    std::string uri;
    qint64 modified = -1;  // whole seconds since the epoch
    qint64 bytes = -1;
    QSize natural;
    const char* mime = nullptr;
    std::vector<ThumbnailFolder> missing;  // the largest first

    // The least size the picture must be decoded at for all of them;
    // invalid when none is missing.
    QSize Cover() const;
};
ThumbnailPlan PlanThumbnails(const std::string& path, QSize natural);

// The thumbnails of a plan, made from one decode of the picture (upright,
// of its natural shape, no smaller than the plan's Cover()), by area
// averaging: the largest from the picture, each smaller one from the one
// before.
struct ThumbnailImages {
    ThumbnailPlan plan;
    std::vector<QImage> images;  // one per plan.missing
    bool empty() const { return images.empty(); }
};
ThumbnailImages MakeThumbnails(ThumbnailPlan plan, const QImage& picture);

// Writes them: each file whole beside its place and renamed into it (mode
// 0600, new folders 0700). Every failure is silent: a thumbnail is only
// ever a saving.
void SaveThumbnails(const ThumbnailImages& thumbnails);

// Plans, decodes the picture once at the size the largest needs, makes and
// saves the thumbnails of the picture at `path`.
void WriteThumbnails(const std::string& path);

}  // namespace marlowen
