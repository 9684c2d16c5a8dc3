#include "shell/kept_album_offer.h"

#include <QMessageBox>
#include <QPushButton>

#include "book/form1.h"
#include "setup/form3.h"
#include "setup/kept_album.h"

namespace marlowen {

namespace {

QString OfferText(const KeptAlbum& kept)
{
    QString text = QStringLiteral("When Marlowen last ended, the album in the setups window was not saved: "
                                  "%1 pictures")
                       .arg(kept.album.Count());
    if (!kept.fileName.empty())
        text += QStringLiteral(", changed from %1").arg(QString::fromStdString(kept.fileName));
    return text + QStringLiteral(".\n\nTake it up again?");
}

}  // namespace

void OfferKeptAlbum(Form1& book)
{
    Form3& setups = *book.Setups();
    AlbumKeeper& keeper = setups.Keeper();
    if (!keeper.Found()) {
        keeper.Offered();
        return;
    }
    QWidget* over = setups.isVisible() ? static_cast<QWidget*>(&setups) : &book;
    auto* box = new QMessageBox(QMessageBox::Question, "Brisvane", OfferText(*keeper.Found()), QMessageBox::NoButton,
                                over);
    box->setObjectName("keptAlbumOffer");
    // The file name is the user's: shown as typed.
    box->setTextFormat(Qt::PlainText);
    QPushButton* take = box->addButton("Take it up", QMessageBox::AcceptRole);
    box->addButton("Let it go", QMessageBox::RejectRole);
    box->setDefaultButton(take);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QMessageBox::finished, &book, [&book, box, take] {
        Form3& setups = *book.Setups();
        AlbumKeeper& keeper = setups.Keeper();
        // The keyboard goes back to the window the question stood over.
        if (setups.isVisible())
            setups.activateWindow();
        else
            book.activateWindow();
        if (box->clickedButton() != take) {
            keeper.LetGo();
            return;
        }
        KeptAlbum kept = *keeper.Found();
        setups.TakeKeptAlbum(std::move(kept));
        keeper.Offered();
        // The album shows in the book, as after "Ok"; an open setups window
        // shows it in its list.
        if (!setups.isVisible())
            setups.Command3_Click();
    });
    box->open();
}

}  // namespace marlowen
