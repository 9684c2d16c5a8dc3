// Every picture the program ships, each drawn by one function.
#pragma once

#include "gif_writer.h"

#include <QImage>
#include <QString>

#include <vector>

namespace marlowen::art {

// art_book.cpp: the book and what lies on it.
QImage DrawBook();                     // 546 x 383, see-through colour kBookKey
QImage DrawStrip(bool rightPage);      // 22 x 413, see-through colour kStripKey
QImage DrawMissingPicture();           // 200 x 150, the fallback picture

// art_brand.cpp: icon, splash, about box, window backgrounds.
QImage DrawIcon(int size);             // square, transparent background
QImage DrawSetupsBackground();         // 400 x 280
QImage DrawLogo();                     // 350 x 100
QImage DrawIllustration();             // 240 x 306
QImage DrawAboutPicture();             // 131 x 148
QImage DrawCursor();                   // 32 x 32, hot spot 8, 8

// demo_photos.cpp: the demo album's pictures.
struct DemoPicture {
    QString fileName;
    std::vector<QImage> frames;        // one for a still picture
    int delayCs = 0;                   // per frame, for animations
};
std::vector<DemoPicture> DrawDemoPictures();  // in album order

RgbImage ToRgbImage(const QImage& image);

}  // namespace marlowen::art
