// The result of "Verify report..." in a window of its own: the grouped
// result as text (ArchiveLogic.h VerifyText), scrolling, resizable and never
// larger than the screen, with "Save as text..." (the very text
// tavelin-cli verify prints) and "Print...".
#pragma once

#include <cstdint>
#include <string>

#include <QDialog>

#include "core/archive/ArchiveLogic.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tav {

class PlatformService;

class VerifyDialog final : public QDialog {
    Q_OBJECT

  public:
    VerifyDialog(QWidget* parent, PlatformService& platform);

    // Shows `result` in `language` (0 Polish, else English), the window's
    // own texts too, sized to its text within the screen.
    void ShowResult(const archive::VerifyResult& result, std::uint8_t language);

    // Which archive the result comes from, in words ("" hides the line).
    void SetArchiveUsed(const QString& words);
    QLabel* ArchiveUsed() const { return used_; }

    // The commands, also for tests.
    void SaveAsText();
    void Print();

    // The text shown (UTF-8), and the controls, for tests.
    const std::string& Text() const { return text_; }
    QLabel* Summary() const { return summary_; }
    QPlainTextEdit* View() const { return view_; }
    QPushButton* SaveButton() const { return save_; }
    QPushButton* PrintButton() const { return print_; }
    QPushButton* OkButton() const { return ok_; }

  private:
    void FitToScreen();

    PlatformService& platform_;
    std::uint8_t language_ = 1;
    std::string text_;
    QLabel* summary_ = nullptr;
    QLabel* used_ = nullptr;
    QPlainTextEdit* view_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* print_ = nullptr;
    QPushButton* ok_ = nullptr;
};

}  // namespace tav
