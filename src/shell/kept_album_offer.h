// At start, the album a last run left unsaved is offered back, once.
#pragma once

namespace marlowen {

class Form1;

// Asks over the book, without waiting, whether to take up the album that
// was kept unsaved when the program last ended: taken up, it stands in the
// setups list as an unsaved album and shows in the book; let go, it is
// removed. Without a kept album nothing is asked and nothing changes.
void OfferKeptAlbum(Form1& book);

}  // namespace marlowen
