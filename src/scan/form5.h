#pragma once

#include <QDialog>
#include <QPixmap>
#include <array>
#include <string>

#include "state/program_state.h"
#include "scan/scan_folder.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace marlowen {

// The "Scanner" window: fills the album from a whole folder tree, type by
// type, with live counters and a Stop button. It is made each time the
// setups window opens it and destroyed when it closes; every opening starts
// with "0" in the size boxes and minimum sizes of 0.
class Form5 : public QDialog {
    Q_OBJECT
public:
    // `rootFolder` is the folder the setups window's folder list shows: the
    // root of the search. What the scan finds goes into the state's album
    // list.
    Form5(QWidget* owner, ProgramState& state, std::string rootFolder);

    // The controls, named as the program names them. Label1 holds: 0 the
    // heading, 1 "Please wait", 2 the root folder, 3 "and in all the
    // sub-directories", 4 "Found", 5 " Length above", 6 to 8 "Kb",
    // 9 "Append Files".
    std::array<QLabel*, 10> Label1{};
    std::array<QCheckBox*, kScanTypeCount> Check1{};
    std::array<QLabel*, kScanTypeCount> qtf{};
    std::array<QLabel*, kScanTypeCount> tipo{};
    std::array<QLineEdit*, kScanTypeCount> Text1{};
    QCheckBox* Check2 = nullptr;
    QPushButton* Scan = nullptr;
    QPushButton* Command1 = nullptr;

    // The walk's shared state (minimum sizes, Stop flag, counters).
    ScanState& Module2() { return scan_; }
    bool Scanning() const { return scanning_; }

    void Scan_Click();
    void Command1_Click();

    // The close box (and Esc) while a scan runs ends the scan first, as
    // Stop does, and closes the window once it has unwound.
    void reject() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void ShowRootFolder();
    void Text1_Change(int index);

    ProgramState& state_;
    std::string rootFolder_;
    ScanState scan_;
    QPixmap back_;
    bool scanning_ = false;
    bool closeAfterScan_ = false;
};

}  // namespace marlowen
