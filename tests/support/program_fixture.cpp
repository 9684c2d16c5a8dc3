#include "program_fixture.h"

#include <QLabel>
#include <QSettings>
#include <QThread>
#include <unistd.h>

#include "album/album_file.h"
#include "platform/canvas.h"
#include "wait.h"

#include <stdexcept>

namespace marlowen::testing {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder()
{
    static int counter = 0;
    path_ = fs::temp_directory_path() / ("marlowen-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::create_directories(path_);
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string ScratchFolder::Path(const std::string& name) const
{
    return name.empty() ? path_.string() + "/" : (path_ / name).string();
}

QRgb EntryColor(int i)
{
    return qRgb((i * 53) % 256, (i * 101 + 40) % 256, (i * 197 + 90) % 256);
}

ProgramFixture::ProgramFixture()
{
    // Each test process keeps its settings in its own scratch folder.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(scratch.Path("settings")));
    QSettings(QSettings::NativeFormat, QSettings::UserScope, "Brisvane", "Brisvane").clear();
    form1 = std::make_unique<Form1>(app);
    form2 = form1->Turn();
    form3 = form1->Setups();
}

ProgramFixture::~ProgramFixture()
{
    modalWatcher_.stop();
    if (app.form4)
        delete app.form4.data();
    form3 = nullptr;
    form2 = nullptr;
    form1.reset();
    QSettings(QSettings::NativeFormat, QSettings::UserScope, "Brisvane", "Brisvane").clear();
}

void ProgramFixture::MakeAlbum(int count)
{
    Album album;
    for (int i = 0; i < count; ++i) {
        const std::string name = "entry" + std::to_string(i) + ".bmp";
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(EntryColor(i));
        img.save(QString::fromStdString(scratch.Path(name)));
        album.Append(name, scratch.Path());
    }
    form3->List1->ReplaceAlbum(album);
}

std::string ProgramFixture::SaveAlbum(int count)
{
    MakeAlbum(count);
    const std::string path = scratch.Path("album.alb");
    WriteAlbumFile(path, app.state.album);
    return path;
}

void ProgramFixture::StartBook()
{
    modalWatcher_.setInterval(10);
    modalWatcher_.callOnTimeout([this] {
        // Only a setups window the program waits on (in its own event loop)
        // is dismissed; one a test shows itself stays until the test is done.
        const bool waitedOn = QThread::currentThread()->loopLevel() > 0;
        if (waitedOn && form3->isVisible() && QApplication::activeModalWidget() == form3) {
            setupsShownModally = true;
            ++setupsModalShows;
            setupsModalFrame = form3->frameGeometry();
            form3->hide();
        }
    });
    modalWatcher_.start();
    form1->show();
    // Thrown rather than asserted: benchmarks use this fixture too. GoogleTest
    // reports the exception as the test's failure.
    // The start-up work ends by giving the book the keyboard, or the message
    // it shows over the book of why the album was not opened.
    const auto keyboard = [this] {
        const QWidget* active = QApplication::activeWindow();
        return form1->isActiveWindow() || (active && active->objectName() == "openFailure");
    };
    if (!WaitFor([&] { return form1->StartupDone() && form2->isVisible() && keyboard(); }, 5000))
        throw std::runtime_error("the book never finished its start-up work");
    // What else the start-up work posted (repaints) is handled too.
    QCoreApplication::processEvents();
}

QRgb ProgramFixture::LeftPageCentre() const
{
    const QImage& d = form1->PagESQ->Drawing();
    return d.pixel(d.width() / 2, d.height() / 2);
}

QRgb ProgramFixture::RightPageCentre() const
{
    const QImage& d = form1->PagDIR->Drawing();
    return d.pixel(d.width() / 2, d.height() / 2);
}

QString ProgramFixture::Counter() const
{
    return form1->Label3->text();
}

TurnLog::TurnLog(ProgramFixture& f, std::function<void()> duringFirstTurn)
{
    for (Canvas* c : f.form2->picDST)
        QObject::connect(c, &Canvas::Refreshed, &context_, [this, &f, duringFirstTurn] {
            const int now = f.app.state.CurrentIndex;
            if (spreads.empty() || spreads.back() != now)
                spreads.push_back(now);
            if (firstTurnSeen_)
                return;
            firstTurnSeen_ = true;
            duringFirstTurn();
        });
}

}  // namespace marlowen::testing
