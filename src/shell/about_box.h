#pragma once

#include <QDialog>
#include <string>
#include <string_view>

class QLabel;

namespace marlowen {

// "Version " and the major, minor and revision numbers of a version such as
// "1.0.0", each as a plain decimal number ("01.2.003" reads Version 1.2.3).
// Missing numbers count as 0.
std::string VersionCaption(std::string_view version);

// The about box: a borderless box centred on the screen with the program's
// picture, name, version, copyright line and a legal notice. Any click on it
// and any key that types a character close it.
class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* owner = nullptr);

    // Shows a new about box modally over owner and destroys it once closed.
    static void ShowModal(QWidget* owner);

    // Controls. The shapes and the line are drawn by the box itself.
    QLabel* Image2 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblWarning = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Form_Load();

    bool pressed_ = false;
};

}  // namespace marlowen
