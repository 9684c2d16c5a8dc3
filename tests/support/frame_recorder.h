#pragma once

// Every frame shown on the two turn canvases of a page turn, in order.

#include <QImage>
#include <QObject>
#include <array>
#include <vector>

#include "platform/canvas.h"
#include "turn/form2.h"

namespace marlowen::testing {

class FrameRecorder {
public:
    explicit FrameRecorder(Form2& f2)
    {
        for (int i = 0; i < 2; ++i) {
            Canvas* canvas = f2.picDST[i];
            QObject::connect(canvas, &Canvas::Refreshed, &context_,
                             [this, i, canvas] { frames[i].push_back(canvas->Drawing().copy()); });
        }
    }
    std::array<std::vector<QImage>, 2> frames;  // [0] over the right page, [1] over the left

private:
    QObject context_;
};

}  // namespace marlowen::testing
