#include "scan/form5.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <algorithm>
#include <limits>

#include "platform/events.h"
#include "platform/program_folder.h"
#include "platform/refuse_minimise.h"
#include "platform/twips.h"

namespace marlowen {

namespace {

// The window is 5985 x 4065 twips with a tool window's frame; this is the
// room inside it.
constexpr int kClientWidth = 5895;
constexpr int kClientHeight = 3705;

const QColor kDarkBlue(0x00, 0x00, 0x80);

// Rows of the three types, top to bottom.
constexpr std::array<int, kScanTypeCount> kRowTop = {1455, 1935, 2415};
// Rows start 480 twips apart, so this height leaves 135 between them.
constexpr int kRowHeight = 345;

// Takes twips, 1440 to the inch: at 96 dots per inch 15 of them make a pixel, so a width of 5655
// comes to 377 pixels.
void Place(QWidget* w, int left, int top, int width, int height)
{
    w->setGeometry(TwipsToPixelsX(left), TwipsToPixelsY(top), TwipsToPixelsX(width),
                   TwipsToPixelsY(height));
}

QFont Bold(QFont font)
{
    font.setBold(true);
    return font;
}

// Plain ASCII only, matching what MinSizeFromText reads; QChar::isDigit would also let in digits
// of other scripts, at which that reading stops.
bool IsSizeCharacter(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.');
}

}  // namespace

Form5::Form5(QWidget* owner, ProgramState& state, std::string rootFolder)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      state_(state),
      rootFolder_(std::move(rootFolder))
{
    setWindowTitle(QStringLiteral("Scanner"));
    RefuseMinimise(this);
    setFixedSize(TwipsToPixelsX(kClientWidth), TwipsToPixelsY(kClientHeight));
    back_.load(QString::fromStdString(ArtPath("setups_back.png")));

    QPalette colours = palette();
    colours.setColor(QPalette::Window, kDarkBlue);
    if (back_.isNull()) {
        // Without the picture the labels stand on the dark blue itself.
        colours.setColor(QPalette::WindowText, Qt::white);
    }
    setPalette(colours);

    BuildControls();
    ShowRootFolder();
    for (int i = 0; i < kScanTypeCount; ++i)
        scan_.MinSize[static_cast<size_t>(i)] = 0;
}

void Form5::BuildControls()
{
    auto label = [this](const char* text, int left, int top, int width, int height) {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        // Folder names are shown as they are, never read as markup.
        l->setTextFormat(Qt::PlainText);
        Place(l, left, top, width, height);
        return l;
    };

    Label1[0] = label("Looking for Images on the Folder:", 120, 90, 5655, 270);
    Label1[2] = label("C:\\", 120, 390, 5655, 300);
    Label1[2]->setFont(Bold(font()));
    Label1[2]->setAlignment(Qt::AlignCenter);
    Label1[3] = label("and in all the sub-directories", 120, 720, 5655, 270);
    Label1[3]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    Label1[4] = label("Found", 480, 1125, 900, 270);
    Label1[4]->setAlignment(Qt::AlignCenter);
    Label1[5] = label(" Length above", 1965, 1125, 1620, 270);
    Label1[5]->setFont(Bold(font()));

    for (int i = 0; i < kScanTypeCount; ++i) {
        const int top = kRowTop[static_cast<size_t>(i)];

        Check1[i] = new QCheckBox(this);
        Check1[i]->setChecked(true);
        Place(Check1[i], 180, top, 285, kRowHeight);

        qtf[i] = label("0", 480, top, 900, kRowHeight);
        qtf[i]->setAlignment(Qt::AlignCenter);
        qtf[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        qtf[i]->setAutoFillBackground(true);
        QPalette counter = qtf[i]->palette();
        counter.setColor(QPalette::Window, Qt::white);
        counter.setColor(QPalette::WindowText, Qt::black);
        qtf[i]->setPalette(counter);

        tipo[i] = label(kScanTypeNames[static_cast<size_t>(i)], 1500, top, 450, kRowHeight);

        Text1[i] = new QLineEdit(QStringLiteral("0"), this);
        Text1[i]->setMaxLength(6);
        Text1[i]->setAlignment(Qt::AlignCenter);
        Place(Text1[i], 1965, top, 960, kRowHeight);
        Text1[i]->installEventFilter(this);
        connect(Text1[i], &QLineEdit::textChanged, this, [this, i] { Text1_Change(i); });

        Label1[6 + i] = label("Kb", 3000, top, 420, kRowHeight);
        Label1[6 + i]->setFont(Bold(font()));
    }

    Check2 = new QCheckBox(this);
    Place(Check2, 3915, kRowTop[0], 285, kRowHeight);
    Label1[9] = label("Append Files", 4215, kRowTop[0], 1560, kRowHeight);
    Label1[9]->installEventFilter(this);

    Label1[1] = label("Please wait", 3915, kRowTop[1], 1860, kRowHeight);
    Label1[1]->setAlignment(Qt::AlignCenter);
    Label1[1]->setFont(Bold(font()));
    Label1[1]->hide();

    Scan = new QPushButton(QStringLiteral("Scan"), this);
    Scan->setAutoDefault(false);
    Place(Scan, 3915, 2325, 1860, 435);
    connect(Scan, &QPushButton::clicked, this, [this] { Scan_Click(); });

    Command1 = new QPushButton(QStringLiteral("OK"), this);
    Command1->setAutoDefault(false);
    Place(Command1, 3915, 2925, 1860, 435);
    Command1->hide();
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
}

void Form5::ShowRootFolder()
{
    // A long path keeps its start and its end; the whole of it is in the
    // tool tip.
    const QString root = QString::fromStdString(rootFolder_);
    Label1[2]->setText(Label1[2]->fontMetrics().elidedText(root, Qt::ElideMiddle, Label1[2]->width()));
    // A tool tip takes markup whenever its text looks like it: the name is
    // escaped, and kept on one line as the label shows it.
    Label1[2]->setToolTip(QStringLiteral("<p style='white-space:pre'>") + root.toHtmlEscaped() +
                          QStringLiteral("</p>"));
}

// Can also run during a scan: the walk reads MinSize afresh for each file it tests, so a new
// minimum counts from the next one on. "1.5" gives 1536. Six characters reach at most 999999 Kb,
// or 1023998976 bytes, which fits; the limit keeps the narrowing to 32 bits valid in any case.
void Form5::Text1_Change(int index)
{
    const int64_t bytes = MinSizeFromText(Text1[index]->text().toStdString());
    scan_.MinSize[static_cast<size_t>(index)] =
        static_cast<int32_t>(std::min<int64_t>(bytes, std::numeric_limits<int32_t>::max()));
}

void Form5::Scan_Click()
{
    if (scanning_)
        return;
    scanning_ = true;
    Scan->setEnabled(false);
    Command1->setText(QStringLiteral("Stop"));
    Command1->show();

    // The whole scan, clearing and adding, is one step the user can take back.
    const AlbumListModel::Step step(state_.albumList);
    if (!Check2->isChecked()) {
        state_.albumList.Clear();
        state_.album.EntryFolders.ClearAll();
        state_.CurrentIndex = 0;
    }

    Label1[1]->show();
    for (auto* counter : qtf)
        counter->setText(QStringLiteral("0"));
    DoEvents();

    const ScanCallbacks callbacks{
        [] { DoEvents(); },
        [this](const std::string& name, const std::string& folder) {
            // The last place of the list is kept for the empty entry "Ok"
            // adds after an odd number of pictures.
            AlbumListModel& list = state_.albumList;
            return list.ListCount() < kMaxAddedEntries && list.AddItem(name, folder);
        },
        [this](int type, int count) {
            QLabel* counter = qtf[static_cast<size_t>(type)];
            counter->setText(QString::number(count));
            counter->repaint();
        }};
    ScanAllTypes(rootFolder_, [this](int type) { return Check1[static_cast<size_t>(type)]->isChecked(); },
                 scan_, callbacks);

    scan_.StopScan = false;
    Scan->setEnabled(true);
    Command1->setText(QStringLiteral("OK"));
    Label1[1]->hide();
    scanning_ = false;

    if (closeAfterScan_) {
        closeAfterScan_ = false;
        QDialog::reject();
    }
}

void Form5::Command1_Click()
{
    if (Command1->text() == QLatin1String("Stop"))
        scan_.StopScan = true;
    else
        accept();
}

// QDialog sends both Esc and the close box here. Returning without hiding the window keeps it
// open, and Scan_Click finishes the closing.
void Form5::reject()
{
    if (scanning_) {
        scan_.StopScan = true;
        closeAfterScan_ = true;
        return;
    }
    QDialog::reject();
}

void Form5::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The picture is drawn at its own size from the top left corner, so the blue shows wherever it
    // does not reach.
    painter.fillRect(rect(), kDarkBlue);
    if (!back_.isNull())
        painter.drawPixmap(0, 0, back_);
}

bool Form5::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        // Only digits and the period reach a size box. Keys that type no
        // character (Backspace, Enter, Tab, arrows, Delete, the edit
        // shortcuts) keep their usual work.
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool sizeBox = std::find(Text1.begin(), Text1.end(), watched) != Text1.end();
        if (sizeBox) {
            // Esc is one of the characters a size box takes: it types
            // nothing there, and must not reach the window as its close key.
            if (key->key() == Qt::Key_Escape)
                return true;
            for (const QChar c : key->text()) {
                // One unsuitable printable character drops the whole key press. Backspace and Ctrl
                // shortcuts carry control characters or no text, so they pass.
                if (c.isPrint() && !IsSizeCharacter(c))
                    return true;
            }
        }
    } else if (event->type() == QEvent::MouseButtonRelease && watched == Label1[9]) {
        Check2->toggle();  // the caption of the box toggles it as well
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace marlowen
