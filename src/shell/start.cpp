#include "shell/start.h"

#include <QTimer>

#include "book/form1.h"
#include "shell/kept_album_offer.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace marlowen {

void GiveBigBuffersBack()
{
#if defined(__GLIBC__)
    // A fixed threshold: blocks of a megabyte or more (a page of the book
    // is a tenth of that) are mapped on their own and unmapped when freed.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
    // A fixed threshold also fixes the heaps' trimming at its smallest, and
    // the many smaller blocks a click on a page makes (the viewer window,
    // its controls, its paint) would then come from memory just given back
    // and touched afresh: a click took twice as long. Each heap keeps this
    // much at its top instead.
    mallopt(M_TOP_PAD, 16 * 1024 * 1024);
#endif
}

std::unique_ptr<frmSplash> OpenSplash(Form1& book, std::function<void()> endProgram)
{
    // The splash shows itself as it is made, before any decoding starts, so
    // that it comes as soon as it did; the pages decode while it shows.
    // Once the book has started, an album a last run left unsaved is
    // offered back.
    auto splash = std::make_unique<frmSplash>(
        [&book] {
            book.show();
            QTimer::singleShot(0, &book, [&book] { OfferKeptAlbum(book); });
        },
        std::move(endProgram));
    book.PrepareStartSpread();
    return splash;
}

}  // namespace marlowen
