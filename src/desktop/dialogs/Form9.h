// The wait window shown while a download runs (table and text downloads): a
// yellow box asking the user to wait, below its text how far the download
// has come, and a Cancel button that ends the reception at once, keeping
// what was received. It belongs to the main window, so it stays above it.
#pragma once

#include <QDialog>

class QCloseEvent;
class QLabel;
class QPushButton;
class QShowEvent;
class TForm1;

class TForm9 : public QDialog {
    Q_OBJECT

  public:
    explicit TForm9(TForm1& form, QWidget* parent = nullptr);

    // Sets the label and the button in the interface language and empties
    // the progress line.
    void FormShow();
    // The progress line: records received, and of how many when the welder
    // announced a count (announced < 0: no count).
    void SetProgress(int received, int announced);
    // The progress line of a text download: lines received.
    void SetLines(int received);
    // Shows the window and returns once it is on the screen and painted (or
    // after a short bound, when the window system never says so).
    void ShowPainted();
    // Cancel: tells the running download to end (TForm1::DownloadCancelled).
    void Button1Click();

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;        // progress
    QPushButton* Button1 = nullptr;  // Cancel

  public slots:
    // Escape cancels, as the button does.
    void reject() override;

  protected:
    void showEvent(QShowEvent* event) override;
    // Closing the window while a download runs cancels it; the window stays
    // until the download has ended.
    void closeEvent(QCloseEvent* event) override;

  private:
    TForm1& form_;
};
