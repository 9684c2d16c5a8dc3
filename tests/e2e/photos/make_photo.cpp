// Writes a photograph as a phone stores it: e2e-photo OUT.jpg WIDTH HEIGHT
// ORIENTATION, with WIDTH x HEIGHT the upright size.
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>

#include "photo_fixture.h"

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: e2e-photo OUT.jpg WIDTH HEIGHT ORIENTATION\n");
        return 2;
    }
    const int w = std::atoi(argv[2]), h = std::atoi(argv[3]), orientation = std::atoi(argv[4]);
    if (w <= 0 || h <= 0 || orientation < 0 || orientation > 8) {
        std::fprintf(stderr, "e2e-photo: bad size or orientation\n");
        return 2;
    }
    return marlowen::phototest::WritePhoto(argv[1], w, h, orientation) ? 0 : 1;
}
