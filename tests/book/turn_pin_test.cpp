// A forward and a backward page turn, pinned byte for byte: every frame of
// both turn canvases and both pages after each turn, as SHA-256 digests of
// their pixel bytes. Any change in what a turn draws, in how many frames it
// draws or in the spread it leaves behind shows here; moving code around
// must leave every digest as it is.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QImage>
#include <string>
#include <vector>

#include "album/album_model.h"
#include "platform/canvas.h"
#include "setup/album_list_box.h"
#include "../support/frame_recorder.h"
#include "../support/program_fixture.h"

namespace marlowen {
namespace {

using testing::FrameRecorder;
using testing::ProgramFixture;

// The picture's pixel bytes, row by row without the padding at the end of
// a row, with its size and format in front.
std::string Digest(const QImage& image)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const std::string head = std::to_string(image.width()) + "x" + std::to_string(image.height()) + "/" +
                             std::to_string(static_cast<int>(image.format())) + "/" +
                             std::to_string(image.devicePixelRatio());
    hash.addData(QByteArrayView(head.data(), static_cast<qsizetype>(head.size())));
    const qsizetype rowBytes = static_cast<qsizetype>(image.width()) * image.depth() / 8;
    for (int y = 0; y < image.height(); ++y)
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(image.constScanLine(y)), rowBytes));
    return hash.result().toHex().toStdString();
}

std::vector<std::string> Digests(const std::vector<QImage>& frames)
{
    std::vector<std::string> digests;
    for (const QImage& frame : frames)
        digests.push_back(Digest(frame));
    return digests;
}

// Pictures of exactly the page's size (200 x 150), so no scaling takes part:
// a gradient per entry crossed by a checker and a diagonal, so that every
// row and column of a sheet differs from its neighbours.
void MakePatternedAlbum(ProgramFixture& f, int count)
{
    Album album;
    for (int i = 0; i < count; ++i) {
        const std::string name = "pattern" + std::to_string(i) + ".bmp";
        QImage img(200, 150, QImage::Format_RGB32);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const bool checker = ((x / 10) + (y / 10)) % 2 == 0;
                const bool diagonal = (x - y + i * 7) % 23 == 0;
                img.setPixel(x, y,
                             diagonal ? qRgb(255, 255, 255)
                                      : qRgb((x + i * 60) % 256, (y * 2 + i * 45) % 256, (checker ? 20 : 180) + i * 12));
            }
        ASSERT_TRUE(img.save(QString::fromStdString(f.scratch.Path(name))));
        album.Append(name, f.scratch.Path());
    }
    f.form3->List1->ReplaceAlbum(album);
}

// A binding strip of two wire colours in alternating bands of three rows,
// 9 columns on the spine side, the rest see-through red.
QImage PatternedStrip(bool wireOnTheLeft)
{
    QImage strip(20, 413, QImage::Format_RGB32);
    strip.fill(kStripKeyColor);
    for (int y = 0; y < strip.height(); ++y)
        for (int x = wireOnTheLeft ? 0 : 11; x < (wireOnTheLeft ? 9 : 20); ++x)
            strip.setPixel(x, y, (y / 3) % 2 == 0 ? qRgb(0, 200, 0) : qRgb(20, 20, 120));
    return strip;
}

struct Pinned {
    std::vector<std::string> right;  // frames of the canvas over the right page
    std::vector<std::string> left;   // frames of the canvas over the left page
    std::string leftPage, rightPage;
    int16_t currentIndex;
    const char* counter;
};

void ExpectPinned(const FrameRecorder& recorder, const ProgramFixture& f, const Pinned& expected, const char* turn)
{
    SCOPED_TRACE(turn);
    const std::vector<std::string> right = Digests(recorder.frames[0]);
    const std::vector<std::string> left = Digests(recorder.frames[1]);
    ASSERT_EQ(right.size(), expected.right.size()) << "frames on the right canvas";
    ASSERT_EQ(left.size(), expected.left.size()) << "frames on the left canvas";
    for (size_t n = 0; n < right.size(); ++n)
        EXPECT_EQ(right[n], expected.right[n]) << "right canvas, frame " << n;
    for (size_t n = 0; n < left.size(); ++n)
        EXPECT_EQ(left[n], expected.left[n]) << "left canvas, frame " << n;
    EXPECT_EQ(Digest(f.form1->PagESQ->Drawing()), expected.leftPage) << "the left page";
    EXPECT_EQ(Digest(f.form1->PagDIR->Drawing()), expected.rightPage) << "the right page";
    EXPECT_EQ(f.app.state.CurrentIndex, expected.currentIndex);
    EXPECT_EQ(f.Counter().toStdString(), expected.counter);
}

TEST(TurnPin, AForwardAndABackwardTurnDrawTheseFramesAndLeaveThesePages)
{
    // A roll step of 30 on a 200-pixel page: forward halves at x = 180, 150,
    // ..., 0 and backward halves at x = 20, 50, ..., 200, seven frames each.
    const Pinned forward = {
        .right = {
            "f30a13974ce5f4f195b989c77e3e9684ac6d2cdcb8db1f9a334581a6976b6ccc",
            "f73e24b397a0d1cd50ec7923d98e2f5013d27f0b57afc8c28122263d4e230cc9",
            "3c9bb2d7b26c00eae61ecb2d1c18adb9d4504ca8db63b094b5361d115b6878e8",
            "e3202a931d529a38971b0325f71d53573fbacb129886558ce5b1aa6b6bb529c5",
            "56b9b3c7d710334d3a52bc8e130ab454e831175da1a3abb0bc60f83b6bf9f0e9",
            "7e665e69c8e25f7633146d553b1faf010eb6ff58f44c15878b2eaa752a49a2fd",
            "aeda1077fa9ff725a8eb8a2ff2fe4cd1abbfc78b7e52d0dc06b63bab26620ba4",
        },
        .left = {
            "706389234c99c91300c042532a06e2f4c89162874b2b03760b6c4238d4c9dacb",
            "6449ca5f2bddbdfa46e55a9da84b68e3f71447ff94b280aa505a357385872211",
            "121de259e2b6d8e66a633f126730cd2e993d51cd3517674dc024bca5a7c76a8e",
            "0d461bdb1408226a6dc4fe7cb74716ee1940815d18dda55adbdbc00441e56d9f",
            "b47e6fc2f177311e43b24ea2fcc5f5d45b55a25d8668164e57fe4755a3d2fff4",
            "0b021636be2dbbe8a1527896768094ddb3206e982836e64804d9e1b700352400",
            "0ac0a35a673d39a9a0090d0a072d2a836bb1dcea92e773811b21de3c007a1c78",
        },
        .leftPage = "9ad2afbc4a9e842a25e803e2aad699e0ee09ca159bb2517ed1f65feb4c421c28",
        .rightPage = "9b91892d0c46f4da8798b1d250346ac110e33e115d336a30ce8d2d3b727cbe36",
        .currentIndex = 3,
        .counter = "3/5",
    };
    const Pinned backward = {
        .right = {
            "7b09d06b446693cf7ef730c0d762affec728bfaaaf520185e5f18fde34b074de",
            "5795cf371e5703b61bdb383d7b73642ce123e81f2c78c37f19fd29fed5ccb3a7",
            "7902c023f99cd4c7d4089c9646ce66ac5a2be64cba2f1b06ef818c0920d5b7ca",
            "fa233fe7765b90fae3a09561bf23f3941ac2b4fa907c405243e7956285d689c8",
            "806628acca95d38f890c817ca5117b8681027450159264386e837c247e188228",
            "ca63013e06a2bab28dcb46f8fc2ad3456fe0ab7f6630d87ce6c0c9b7decc4a12",
            "d7c587d68ca8f9039a24ee15a5aa0fb79d3b817d735c9ae4a42caa61baa5f886",
        },
        .left = {
            "d02c1a8e238ec50fb04407918a04ba749454b0f90012c9eac008220a80164a02",
            "82756c513953e73dcf14de289f8c0f7074d6963af588e3d848e83bddc5f5a9ea",
            "adf8bc0ef928a38c4f3f0a9f69602e17caf41c010e6f0c16a7e5846b6e15b6c4",
            "a6b0b357b6dfac9d363966b14ae64bd54036420c089c7b47be34f3b00f6259b0",
            "4ae20e78bbc04f7dff866afd388e35b1528bb4b1f90de3b00fa315ec48a0541c",
            "e23c7eacc8126131c7095f22a562a4e770666e018d9dd58f61cc8afdbcd33227",
            "aeda1077fa9ff725a8eb8a2ff2fe4cd1abbfc78b7e52d0dc06b63bab26620ba4",
        },
        .leftPage = "e0a4fc1a7c9f34c8aea8db05b2012589c9e4f32cca731d7e104cbdd4ea853e41",
        .rightPage = "5df162c4e0801fa66e82e2dfbf472d5fb2dc811113fef3d50664812089a188fd",
        .currentIndex = 1,
        .counter = "1/5",
    };

    ProgramFixture f;
    MakePatternedAlbum(f, 5);
    f.StartBook();
    f.form2->Picture1->SetPicture(PatternedStrip(true));
    f.form2->Picture2->SetPicture(PatternedStrip(false));
    f.app.state.RollStep = 30;
    f.form3->Command3_Click();  // entries 0 and 1
    ASSERT_EQ(f.app.state.CurrentIndex, 1);

    {
        FrameRecorder recorder(*f.form2);
        f.form2->Command1_Click();
        ExpectPinned(recorder, f, forward, "forward");
    }
    {
        FrameRecorder recorder(*f.form2);
        f.form2->Command2_Click();
        ExpectPinned(recorder, f, backward, "backward");
    }
}

}  // namespace
}  // namespace marlowen
