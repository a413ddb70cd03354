// TForm1: the main window. It lives for the whole run and owns all lasting
// state: the serial port, the receive buffer, the connection flag, the two
// language fields, the unsaved-data flag, the download bookkeeping, the record
// table, the text view and the line store of a report being read.
//
// One class, as the rest of the program knows it; its commands are defined in
// partial files beside this one, one per group of commands:
//   Form1.cpp               construction, layout, modes, the command wrapper,
//                           status area, about and help
//   Form1Link.cpp           connect (SpeedButton8Click) and erase
//   Form1TextDownloads.cpp  the two text downloads
//   Form1Records.cpp        ParseRecordLine, the table downloads, table editing
//   Form1Reports.cpp        WriteReportFile, Save as, Open
//   Form1Printing.cpp       print, printer setup, preview, export to PDF
//   Form1Languages.cpp      the interface language, Qt's own texts in it
//   Form1Settings.cpp       config.cfg and the company name
//   Form1TextTools.cpp      find, replace, copy, paste on the text view
//   Form1Closing.cpp        unsaved-data prompt, clear screen, closing
//   Form1LinkLoss.cpp       a lost link, incomplete data, port errors in words
//   Form1Shortcuts.cpp      desktop items and shortcuts, the command guard,
//                           find next
//   Form1Caption.cpp        the caption and the editing-mode sign
//   Form1RecentFiles.cpp    recent files, the file dialogs' folder
//   Form1Drop.cpp           opening a report dropped on the window
//   Form1Columns.cpp        fitted and user-set column widths
//   Form1UserSettings.cpp   what is remembered between runs
//   Form1StatusArea.cpp     the welder on its port, the table's totals
//
// Every control carries its name as objectName, so tests find it by name.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QMainWindow>
#include <QPrinter>
#include <QStringList>

#include "core/link/CommPort.h"
#include "core/link/Exchange.h"
#include "core/records/GridData.h"
#include "core/records/RecordTable.h"
#include "core/records/TableReception.h"
#include "core/reports/ReportSnapshot.h"
#include "core/reports/TagReader.h"
#include "core/settings/Settings.h"
#include "desktop/platform/PlatformService.h"

class QAction;
class QComboBox;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QMimeData;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QStatusBar;
class QTableView;
class QToolButton;

class TForm2;
class TWyszukaj;
class TAboutBox;
class TPostep;
class TForm9;
class TForm10;
class THelpFormPolski;
class THelpFormEnglish;

namespace tav::reports {
struct PrintedReport;
}
namespace tav::text {
enum class Id;
}

namespace tav {
class GridModel;
class FindReplaceDialog;
namespace shell {
class InputBlocker;
}  // namespace shell
}  // namespace tav

class TForm1 : public QMainWindow, public tav::records::RecordTableState {
    Q_OBJECT

  public:
    // Builds the window, sets Connected false, DocumentLanguage -1,
    // DataModified false, TableEditMode false, the closed Port on "COM5" and
    // Label7 "Tavelin 3.2", then loads config.cfg from `settingsPath` and
    // labels the window in the interface language.
    explicit TForm1(tav::PlatformService& platform, std::string settingsPath = "config.cfg",
                    QWidget* parent = nullptr);
    ~TForm1() override;

    // The other eight windows, created after this one (start-up order).
    struct Windows {
        TForm2* Form2 = nullptr;
        TWyszukaj* Wyszukaj = nullptr;
        TAboutBox* AboutBox = nullptr;
        TPostep* Postep = nullptr;
        TForm9* Form9 = nullptr;
        TForm10* Form10 = nullptr;
        THelpFormPolski* HelpFormPolski = nullptr;
        THelpFormEnglish* HelpFormEnglish = nullptr;
    };
    void AttachWindows(const Windows& windows) { windows_ = windows; }
    const Windows& Others() const { return windows_; }

    tav::PlatformService& Platform() { return platform_; }

    // ---------------------------------------------------------------- fields
    // (RecordTableState adds CurrentSiteId, NextRecordRow, RecordsParsed,
    // SiteLineReceived, TypeLineReceived, PeriodFrom, PeriodTo, LastLineTick,
    // DocumentLanguage and InterfaceLanguage.)
    bool TableEditMode = false;
    bool Connected = false;
    tav::link::RxBuffer RxBuffer{};
    bool DataModified = false;
    std::string LineAccumulator;
    TCommPort Port;
    bool SearchAborted = false;
    // The record table's cells; Grid shows them.
    tav::records::GridData GridCells;
    // The printer the text view is printed on (printer setup chooses it).
    QPrinter Printer;

    // -------------------------------------------------------------- controls
    QFrame* ToolBar1 = nullptr;
    QToolButton* SpeedButton1 = nullptr;     // clear screen
    QToolButton* SpeedButton2 = nullptr;     // open
    QToolButton* SpeedButton3 = nullptr;     // save as
    QToolButton* PrintSetup1 = nullptr;      // printer setup
    QToolButton* SpeedButton5 = nullptr;     // print
    QWidget* Label3 = nullptr;               // gap
    QToolButton* SpeedButton17 = nullptr;    // copy
    QToolButton* SpeedButton10 = nullptr;    // paste
    QToolButton* SpeedButton19 = nullptr;    // find
    QToolButton* SpeedButton18 = nullptr;    // replace
    QToolButton* SpeedButton15 = nullptr;    // preview
    QToolButton* SpeedButton16 = nullptr;    // replace site ID
    QToolButton* SpeedButton20 = nullptr;    // delete rows
    QToolButton* SpeedButton21 = nullptr;    // manual editing (toggle)
    QWidget* Label4 = nullptr;               // gap
    QToolButton* SpeedButton8 = nullptr;     // connect
    QWidget* Label6 = nullptr;               // gap
    QToolButton* SpeedButton7 = nullptr;     // all fusions as text
    QToolButton* SBPobierzOkres = nullptr;   // period into the table
    QToolButton* SBPobierzNowe = nullptr;    // new records into the table
    QToolButton* SBPobierzCalosc = nullptr;  // all records into the table
    QWidget* Label8 = nullptr;               // gap
    QToolButton* SBKasuj = nullptr;          // erase
    QWidget* Label5 = nullptr;               // gap
    QToolButton* SpeedButton12 = nullptr;    // Polish interface
    QToolButton* SpeedButton11 = nullptr;    // English interface
    QLabel* Label1 = nullptr;                // connection status label

    QFrame* ToolBar2 = nullptr;
    QLabel* Label2 = nullptr;             // "  Firma:   "
    QComboBox* ComboBox1 = nullptr;       // company name
    QToolButton* SpeedButton9 = nullptr;  // "+": save the company name
    QLineEdit* Edit3 = nullptr;           // download date and time
    QWidget* Panel1 = nullptr;            // gap
    QLineEdit* Edit2 = nullptr;           // period (read-only)

    QTableView* Grid = nullptr;
    tav::GridModel* GridModel = nullptr;
    QPlainTextEdit* Pulpit = nullptr;
    QLabel* Label7 = nullptr;  // product label behind the views
    QFrame* PasekObjasnieniaOceny = nullptr;
    QLabel* LabelObjZgrz1 = nullptr;
    QLabel* LabelObjZgrz2 = nullptr;
    QLabel* LabelObjZgrz3 = nullptr;
    QStatusBar* StatusBar = nullptr;

    QMenuBar* MainMenu1 = nullptr;
    QMenu* Plik1 = nullptr;
    QAction* N01 = nullptr;
    QAction* N13 = nullptr;
    QAction* N23 = nullptr;
    QAction* N32 = nullptr;
    QAction* N41 = nullptr;
    QAction* Podgldraportuzgrzewania1 = nullptr;
    QAction* N51 = nullptr;
    QAction* EksportujPDF1 = nullptr;   // export to PDF
    QAction* EksportujXLSX1 = nullptr;  // export to spreadsheet
    QMenu* Edycja1 = nullptr;
    QAction* Kopiuj1 = nullptr;
    QAction* Wklej1 = nullptr;
    QAction* Znajd1 = nullptr;
    QAction* Zastp1 = nullptr;
    QAction* Zastpnazwlokalizacji1 = nullptr;
    QAction* Trybrcznejedycjitabeli1 = nullptr;
    QAction* Usuzaz1 = nullptr;
    QMenu* Narzdzia1 = nullptr;
    QAction* N11 = nullptr;
    QAction* N21 = nullptr;
    QAction* N31 = nullptr;
    QAction* Pobierznowe1 = nullptr;  // new records into the table
    QAction* Zmienazwlokalizacji1 = nullptr;
    QAction* Pobierzcazawartopamiciwpostacitekstowej1 = nullptr;
    QMenu* Jzyk1 = nullptr;
    QAction* Polski1 = nullptr;
    QAction* Angielski1 = nullptr;
    QAction* Poczsizezgrzewark1 = nullptr;  // top item: connect
    QMenu* Pomoc1 = nullptr;
    QAction* N12 = nullptr;
    QAction* N22 = nullptr;

    QMenu* PopupMenu1 = nullptr;
    QAction* w1 = nullptr;
    QAction* Usuzaznaczonezgrzewy1 = nullptr;
    QMenu* PopupMenuPulpit = nullptr;
    QAction* Kopiuj2 = nullptr;
    QAction* Wklej2 = nullptr;
    QAction* Znajd2 = nullptr;
    QAction* Znajdizaspdowolnytekst1 = nullptr;
    QAction* Zaznaczwszystko1 = nullptr;

    tav::FindReplaceDialog* FindDialog1 = nullptr;
    tav::FindReplaceDialog* ReplaceDialog1 = nullptr;

    // ------------------------------------- operations for the other windows
    // What the other windows (the archive window above all) need of this
    // one, so that each thing is done here, once, the way the commands do it.

    // The interface language as the text table takes it: 1 English, 0
    // Polish (any other value of InterfaceLanguage reads as Polish).
    std::uint8_t Language() const;
    // A view with data is shown (a text view with at least one line, or the
    // table) and that data changed since it was loaded or saved.
    bool ShownDataUnsaved() const;
    // Before new data replaces the shown data: true to go on. Changed data
    // is offered for saving first ("Save data to a file?"); a save that is
    // cancelled or fails keeps the data and abandons the command.
    bool MayReplaceShownData();
    // The window at a table download's reception start: caption emptied,
    // editing off, text view hidden, ToolBar2 shown, the table emptied with
    // its bookkeeping reset (header flags, row 1, period and site ID
    // emptied, the record counter too when `allRecords`) and shown with its
    // tools. The lines then go through ParseRecordLine.
    void ResetTableReception(bool allRecords);
    // The end of a table download: an unfinished last row dropped unless
    // the end-of-data line came (`ended`), the data counts as changed, the
    // table view (the save button as the lines left it, or shown when
    // `withRecords`), columns fitted.
    void ShowTableDownloadEnd(bool ended, bool withRecords);
    // Rows of records not from a download (fusions found in the archive):
    // `cells` holds the 17 columns of each row from row 1; the headings
    // and the header fields are set as for no known document, the welder's
    // type line goes to the status bar, and the table view shows them as
    // changed data.
    void ShowRecordTable(const tav::records::GridData& cells, const QString& typeLine);
    // Text lines (Windows-1250 bytes) shown as a text download leaves the
    // window: the table hidden, the lines in the text view, nothing unsaved.
    void ShowTextLines(const std::vector<std::string>& lines);
    // The open dialog for a report file, in the folder last used.
    std::optional<QString> ChooseReportToOpen();
    // An item of the File menu placed above Exit, after a separator named
    // `separatorName`; `aboutToShow` runs whenever the File menu opens.
    void AddFileMenuItem(QAction* item, const QString& separatorName,
                         const std::function<void()>& aboutToShow);

    // ------------------------------------------------- status and messages
    // Panel 0 (connection) and panel 1 (document: the welder type line).
    QString StatusPanelText(int panel) const;
    void SetStatusPanelText(int panel, const QString& text);
    // The welder the last connection found, by its port and type line, in
    // a panel of its own (and as the connection panel's tooltip) until the
    // next search or a lost link; forgotten with an empty port.
    void ShowConnectedWelder(const std::string& port, const std::string& typeLine);
    QLabel* StatusWelder = nullptr;
    // The totals of the shown table ("40 fusions: 35 accepted, ..."), at the
    // right of the status bar while the table is shown, in the interface
    // language, kept up to date with every change of the table.
    QString TotalsText() const;
    QLabel* StatusTotals = nullptr;
    // The status bar's single-text content shown over the panels (empty
    // string hides it again).
    void SetStatusSimpleText(const QString& text);

    // Writes `text` into panel 0 and paints Label1 and ToolBar1 in `color`.
    void ShowStatus(const QString& text, const QColor& color);
    // Shows the Polish text when InterfaceLanguage is 0, the English one when
    // it is 1, nothing otherwise; OK button only.
    void ShowMessageInLanguage(const QString& polish, const QString& english, tav::MsgKind kind);

    // Windows-1250 text of a control as the core holds it.
    std::string CompanyName() const;   // ComboBox1
    std::string TypeLineText() const;  // status panel 1, trimmed

    // ------------------------------------------------- modes and states
    enum class ConnectionState { NotConnected, Searching, Connected };
    // The three view modes: every control of the view-mode table.
    void EnterEmptyView();
    // `afterDownload`: a text download (print tools shown, table items of
    // the Edit menu enabled) rather than an opened text report.
    void EnterTextView(bool afterDownload);
    // `withRecords`: the save button shown and N23 enabled.
    void EnterTableView(bool withRecords);
    // Every control of the connection-state table, and Connected (true only
    // for Connected). Searching leaves Label1 to the port attempts.
    void EnterConnectionState(ConnectionState state);
    // Leaves manual table editing as w1Click does when switching it off.
    void LeaveTableEditMode();

    static void SetShown(QWidget* widget, bool shown);
    static bool IsShown(const QWidget* widget);  // not explicitly hidden
    static void SetMenuEnabled(QMenu* menu, bool enabled);
    static bool IsMenuEnabled(const QMenu* menu);

    // Runs one command: catches ECommError and std::exception and shows them
    // in the interface language, so no exception crosses the event loop.
    // Ignored while a long command runs (see LongCommand).
    void RunCommand(const std::function<void()>& body);

    // Held while a welder command runs: the other welder and file commands
    // are disabled and RunCommand refuses them.
    class LongCommand {
      public:
        explicit LongCommand(TForm1& form);
        ~LongCommand();
        LongCommand(const LongCommand&) = delete;
        LongCommand& operator=(const LongCommand&) = delete;

      private:
        TForm1& form_;
    };
    bool LongCommandRunning() const { return longCommandDepth_ > 0; }

    // ------------------------------------------------- cancel and lost link
    // Set by the wait window's Cancel (or its close); the download's receive
    // loop tests it every cycle, as the search tests SearchAborted.
    bool DownloadCancelled = false;
    // Before a command's frame: after a download was cut short, waits until
    // the welder has finished sending the rest of its answer (the wait
    // window with Cancel once the wait outlasts a drain). False when the
    // user cancelled the wait or the link was lost: no command then.
    bool LetWelderFinishSending();
    // Before the erase question: when the archive does not hold all the
    // records the welder holds (its newest complete all-records or
    // whole-memory download of this welder brought fewer), asks whether to
    // download them first (Yes: the all-records download, then on; No: on;
    // Cancel: no erase). True when the erase question may follow.
    bool EraseGuardAllows();
    // The link to the welder is gone (see core/link/LinkLoss.h): the port is
    // closed and the window is in the not-connected state, red status.
    void LoseLink();
    // The shown data is incomplete (a download cancelled or cut off): a mark
    // in the status bar and the caption. Entering a view clears it.
    void SetDataIncomplete(bool incomplete);
    bool DataIncomplete() const { return incomplete_; }
    // The message for a port error that is not a lost link, in words of the
    // interface language.
    QString PortErrorMessage(const ECommError& error) const;
    QLabel* IncompleteLabel = nullptr;  // the status bar's mark

    // ------------------------------------------------- shell commands
    void SpeedButton1Click();  // clear screen (N01)
    void N51Click();           // exit
    void N22Click();           // about
    void N12Click();           // help
    void Polski1Click();       // Polish interface (SpeedButton12)
    void Angielski1Click();    // English interface (SpeedButton11)
    void SpeedButton9Click();  // "+": save the company name
    void Edit2DblClick();
    void ApplyInterfaceLanguage();
    int LoadSettingsFile();  // 0 loaded, 1 cannot open, 2 wrong size
    int SaveSettingsFile();  // 0 written, 1 cannot create, 2 write failed
    // Returns true to proceed, false to abandon. Yes abandons too when the
    // save it starts is cancelled or fails, so nothing unsaved is discarded.
    enum class SaveStyle { InPlace, ThroughSaveAs };
    bool AskSaveData(const QString& polish, const QString& english, unsigned buttons,
                     SaveStyle style);
    // The closing check; false keeps the window open.
    bool FormCloseQuery();

    // Text editing tools on Pulpit.
    void Znajd1Click();
    void Zastp1Click();
    void ReplaceDialog1Find(QObject* sender);
    void ReplaceDialog1Replace(QObject* sender);
    void Kopiuj1Click();
    void Wklej1Click();
    void Zaznaczwszystko1Click();
    void PulpitChange();

    // ------------------------------------------------- link commands
    void SpeedButton8Click();                              // connect (Poczsizezgrzewark1)
    void SpeedButton7Click();                              // all fusions as text (N11)
    void Pobierzcazawartopamiciwpostacitekstowej1Click();  // whole memory as text
    void SBKasujClick();                                   // erase (Zmienazwlokalizacji1)

    // ------------------------------------------------- record table
    std::uint8_t ParseRecordLine(std::string_view line);
    void SetGridHeaders();
    void ResetHeaderFlags();
    void CheckHeaderLines();
    void SBPobierzCaloscClick();  // all records into the table (N31)
    void SBPobierzOkresClick();   // period into the table (N21)
    // New records into the table (Pobierznowe1): the date-range dialog
    // pre-filled from the newest fusion the archive holds from a welder of
    // this type to today; the fusions not in the archive before are marked.
    void SBPobierzNoweClick();
    // The period download after the date-range dialog; true when its table
    // is shown.
    bool RunPeriodDownload();
    void w1Click();  // manual editing on/off
    void GridDblClick();
    void GridKeyPress();
    void GridSetEditText();
    void Usuzaznaczonezgrzewy1Click();  // delete selected rows
    void SpeedButton16Click();          // replace site ID

    // ------------------------------------------------- reports
    // 0 written; 1 nothing written (refused, declined, or failed).
    std::uint8_t WriteReportFile(const std::string& fileName);
    void SpeedButton3Click();  // save as (N23)
    // Save as: the save dialog and the write; true when the file was written.
    bool RunSaveAs();
    void SpeedButton2Click();  // open (N13)
    std::string ExtractTaggedText(std::string_view startTag, std::string_view endTag);
    void SpeedButton5Click();    // print (N32)
    void PrintSetup1Click();     // printer setup (N41)
    void SpeedButton15Click();   // preview (Podgldraportuzgrzewania1)
    void EksportujPDF1Click();   // export to PDF (the table or the text view)
    void EksportujXLSX1Click();  // export the table to a spreadsheet (.xlsx)

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildControls();
    void BuildMenus();
    void BindCommands();

    tav::PlatformService& platform_;
    Windows windows_;
    // The image of config.cfg.
    tav::SettingsRecordBytes SettingsRecord{};
    // The line positions of the tag search in Memo1.
    tav::reports::TagCursors TagCursors;
    // The temporary reports this run wrote (absolute paths).
    QStringList temporaryReports_;
    // The lines of the report file being read (Windows-1250 bytes).
    std::vector<std::string> Memo1;
    // The save and open dialogs' filters and filter indexes.
    tav::FileDialogSettings SaveDialog1;
    tav::FileDialogSettings OpenDialog1;
    // config.cfg, relative to the current directory unless a test says else.
    std::string SettingsPath;
    int longCommandDepth_ = 0;
    tav::shell::InputBlocker* inputBlocker_ = nullptr;

    // ---- the status bar's added panels (src/desktop/mainwindow/Form1StatusArea.cpp)
    // The welder panel and the totals in the interface language; the
    // connection panel's own text too while the port is open.
    void RelabelStatusArea();
    void ShowTotals();
    // The row header wide enough for a failed fusion's marked code, and for
    // a new fusion's (bold, starred) while rows are marked new.
    void FitRowHeader();
    // What depends on a view being shown: Print and Export to PDF need one,
    // the totals the table.
    void FollowShownView();
    std::string welderPort_;
    std::string welderTypeLine_;
    // The incomplete mark: on or off, and the text now in the caption.
    bool incomplete_ = false;
    QLabel* statusPanels_[2] = {nullptr, nullptr};

    // ---- connect and erase (src/desktop/mainwindow/Form1Link.cpp)

    // ---- text downloads (src/desktop/mainwindow/Form1TextDownloads.cpp)
    // Both text downloads: "TZK" when `wholeMemory`, "TZC" otherwise.
    void RunTextDownload(bool wholeMemory);
    // The window before text lines arrive: the status bar's document panel
    // emptied, the table and its tools hidden (the table emptied), editing
    // off, the text view emptied and shown.
    void StartTextView();

    // ---- record table and its downloads (src/desktop/mainwindow/Form1Records.cpp)
    // Empties the caption, shows the wait window and lets it paint.
    void ShowWaitWindow();
    // Editing off, table and legend hidden, ToolBar2 shown, text view
    // hidden: the window before the frame goes out.
    void PrepareTableDownload();
    // Sends `frame` and receives the table into the window (the shared
    // download routine), showing the table and its tools at the reception
    // start; bounded for the `announced` record count (-1: not asked).
    tav::records::ReceptionEnd RunWindowTableDownload(const tav::link::Frame& frame,
                                                      bool allRecords, int announced,
                                                      tav::records::TableLineSink& sink);
    // RunWindowTableDownload, or nothing when the link to the welder was
    // lost on the way (other port errors pass through).
    std::optional<tav::records::ReceptionEnd> RunStoppableTableDownload(
        const tav::link::Frame& frame, bool allRecords, int announced,
        tav::records::TableLineSink& sink);
    // A table download that ended early (cancelled, cut at a bound, or the
    // link lost): the rows received as a saveable, incomplete table; a lost
    // link also ends the connection.
    void EndIncompleteTableDownload(bool receptionStarted, bool linkLost);
    // The table and its tools shown at the reception start.
    void StartTableReception(bool allRecords);
    // Asks the welder for its record count. With no records (0) or no answer
    // (-1) the user is told so and there is nothing to download.
    std::optional<int> QueryRecordsToDownload();

    // ---- report files: write, save as, open (src/desktop/mainwindow/Form1Reports.cpp)
  public:
    // The lines of the text view as Windows-1250 bytes, one per block of its
    // document, every character kept (0xA0 too): none when it holds no
    // text; a line end at the very end leaves an empty last line.
    std::vector<std::string> PulpitLines() const;
    // The text view holds at least one line (possibly an empty one).
    bool PulpitHasLines() const;

  private:
    // Why a file could not be read (errno), in the interface language.
    QString ReadFailure(int error) const;
    // The two kinds of Open, once the file's lines have been read.
    void OpenHtmlReport(const QString& path, std::vector<std::string> lines);
    void OpenTextFile(const QString& path, const std::vector<std::string>& lines);

    // ---- printing and preview (src/desktop/mainwindow/Form1Printing.cpp)
    // Prints the lines of the text view on Printer, page by page.
    void PrintPulpitLines();
    // Writes the temporary report `name` ("~tmp.html" or "~tmp.htm") as
    // WriteReportFile does, and remembers it: the copies a run wrote are
    // deleted when the run ends (RemoveTemporaryReports, from the
    // destructor).
    std::uint8_t WriteTemporaryReport(const char* name);
    void RemoveTemporaryReports();
    // The table's preview in the desktop's browser, through the temporary
    // report ("~tmp.html", then "~tmp.htm"). Opened: a program took it.
    // NotWritten: a temporary report could not be written (the writer has
    // told the user). NoViewer: nothing could show it; the preview command
    // then shows its error.
    enum class BrowserPreview { Opened, NotWritten, NoViewer };
    BrowserPreview OpenPreviewInBrowser();
    // The page setup chosen in PrintSetup1Click (kept for the session), or
    // the default: landscape with 10 mm margins for the table, portrait
    // for text.
    void ApplyPageSetup(bool table);
    // The print dialog and the pages of a report file on Printer; `failure`
    // is the message when the printer fails.
    void PrintReportPages(const tav::reports::PrintedReport& report, tav::text::Id failure);
    // "Sent to PRINTER: N pages" in the status bar.
    void ShowSentToPrinter(int pages);
    // Offers the built-in print preview of the temporary report when no
    // program could show it.
    void OfferBuiltInPreview();
    std::optional<QPageLayout> pageSetup_;

    // ---- text tools (src/desktop/mainwindow/Form1TextTools.cpp)
    // Pre-fills the find text with the selection and shows the dialog.
    void OpenFindReplaceDialog(tav::FindReplaceDialog& dialog);
    // Find next over `text` (the text view's plain text); false at the end
    // of the text (reported, caret back at the start).
    bool FindNextInPulpit(const tav::FindReplaceDialog& dialog, const QString& text);
    void ReplaceAllInPulpit(const tav::FindReplaceDialog& dialog);

    // ---- desktop conveniences (src/desktop/mainwindow/Form1Shortcuts.cpp,
    // Form1Caption.cpp, Form1RecentFiles.cpp, Form1Drop.cpp, Form1Columns.cpp,
    // Form1UserSettings.cpp; ApplyQtLanguage in Form1Languages.cpp)
  public:
    // The window caption as the commands know it: "Tavelin" at start, the
    // path of the report file after Save as or Open, empty after clear
    // screen and the table downloads. Printing takes the report file from
    // it. The title bar shows "report.htm - Tavelin" for a file (the full
    // path is the status bar's tooltip) and "Tavelin" otherwise.
    const QString& Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    // A report file the user opened or saved: the last folder of the file
    // dialogs and the head of the recent files.
    void NoteReportFile(const QString& path);

    // Open for a known path (the Open dialog's choice, a recent file, a file
    // dropped on the window): the unsaved-data question, then the file.
    void OpenReportFile(const QString& path);
    // A recent file chosen in the File menu; a missing one is said so and
    // taken off the list.
    void OpenRecentFile(const QString& path);
    QStringList RecentFiles() const { return recentFiles_; }
    static constexpr int kRecentFileCount = 8;

    // F3: the next match of the find text of the search dialog last used,
    // or the find dialog when there is no find text yet.
    void Znajdznastepny1Click();

    // Column widths after a download or an open: each column as wide as its
    // heading and a sample of its cells need, at least the design's 60
    // pixels and at most kMaxFittedColumnWidth; a width the user set by
    // dragging wins and is remembered between runs.
    void FitGridColumns();
    static constexpr int kMaxFittedColumnWidth = 320;
    // Column widths the user set (0: none), as kept in the user's settings.
    std::vector<int> UserColumnWidths() const { return userColumnWidths_; }

    // The window's size and position of the last run, when there is one;
    // false leaves the window as it is (the caller maximises it).
    bool RestoreWindowGeometry();
    // Shows the window as a start does: where the last run left it, else
    // maximised.
    void ShowAsStarted();
    // "Edycja" / "Editing" in the status bar while manual editing is on.
    void ShowEditMode();

    QMenu* OstatniePliki1 = nullptr;     // File menu: recent files
    QAction* Znajdznastepny1 = nullptr;  // Edit menu: find next (F3)
    QLabel* EditModeLabel = nullptr;     // status bar: manual editing on

    // A drag or drop of a report file on the window or one of its views.
    void OfferReportDrop(QDropEvent& event);
    void DropReport(QDropEvent& event);
    // A file dialog started in DialogStartFolder(); the chosen file's
    // folder becomes the last one used.
    std::optional<QString> RunFileDialog(tav::FileDialogSettings& dialog, bool save);
    // The file an export writes: the save dialog with the export's filter,
    // the extension added when the name lacks it, and the question before
    // an existing file is replaced. Nothing when the user backs out.
    std::optional<QString> ChooseExportPath(tav::text::Id filter, QLatin1String extension);
    // The table as a report writer takes it, its headings in `language`.
    tav::reports::ReportSnapshot TableSnapshot(std::int8_t language) const;

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void BuildDesktopMenus();
    void BindDesktopCommands();
    // The key of an item another window adds to the File menu (the
    // archive), when it has one.
    static void ApplyFileMenuItemKeys(QAction* item);
    void LoadUserSettings();
    void SaveUserSettings();
    void RebuildRecentMenu();
    // The first local .htm, .html or .txt file of a drag, or empty.
    static QString DroppedReportFile(const QMimeData* data);
    // A command's control may run it: an enabled item of an enabled menu
    // (the context menus: while their view is shown), a shown button.
    bool ActionAvailable(const QAction* action) const;
    // The folder a file dialog starts in: the last one used, else the
    // user's documents folder.
    QString DialogStartFolder() const;
    void ApplyQtLanguage();
    void SaveWindowGeometry();

    QString caption_;
    QStringList recentFiles_;
    QString lastFolder_;
    std::vector<int> userColumnWidths_;
    bool headerDragged_ = false;
    tav::FindReplaceDialog* lastSearchDialog_ = nullptr;
};
