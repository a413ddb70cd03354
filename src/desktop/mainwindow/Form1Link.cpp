// The welder commands of the main window: connect and the memory erase.
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTableView>
#include <QToolButton>

#include "core/archive/ArchiveLogic.h"
#include "core/archive/SqliteArchive.h"
#include "core/link/DownloadWatch.h"
#include "core/link/LinkLoss.h"
#include "core/link/QuietLine.h"
#include "core/link/WelderSearch.h"
#include "core/platform/Tick.h"
#include "desktop/dialogs/Form9.h"
#include "desktop/dialogs/Wyszukaj.h"
#include "desktop/mainwindow/Form1.h"
#include "desktop/platform/QtTexts.h"
#include "desktop/style/Colors.h"

using tav::text::Id;

namespace {

// After a whole pass without a welder the user is told, at most once in
// this many milliseconds, that the welder does not respond.
constexpr std::uint32_t kNotRespondingMs = 10000;
// A pass in which no port opened costs next to nothing; the next one waits
// this long, so that a PC without serial ports does not spin a processor
// core for as long as the search window is open.
constexpr std::uint32_t kIdlePassPauseMs = 50;

bool TextViewHoldsLines(const TForm1& form) {
    return TForm1::IsShown(form.Pulpit) && !form.Pulpit->document()->isEmpty();
}

// Whatever was shown is put away while the search runs: the table and its
// tools, the text tools, the company bar and the welder commands.
void EnterSearchStart(TForm1& form) {
    for (QWidget* w : std::initializer_list<QWidget*>{
             form.Grid, form.PasekObjasnieniaOceny, form.SpeedButton3, form.SpeedButton5,
             form.PrintSetup1, form.SpeedButton15, form.SpeedButton16, form.SpeedButton20,
             form.SpeedButton21, form.SpeedButton10, form.SpeedButton17, form.SpeedButton18,
             form.SpeedButton19, form.ToolBar2}) {
        TForm1::SetShown(w, false);
    }
    form.EnterConnectionState(TForm1::ConnectionState::Searching);
    // The welder of an earlier connection is gone with its port.
    form.ShowConnectedWelder({}, {});
    for (QAction* a : {form.N23, form.Podgldraportuzgrzewania1, form.Trybrcznejedycjitabeli1,
                       form.Usuzaz1, form.Zastpnazwlokalizacji1}) {
        a->setEnabled(false);
    }
}

// The welder's port stays open: the download, text and erase commands are
// offered, the text tools of the Edit menu are not.
void EnterConnected(TForm1& form) {
    form.EnterConnectionState(TForm1::ConnectionState::Connected);
    for (QAction* a :
         {form.Zastpnazwlokalizacji1, form.Kopiuj1, form.Wklej1, form.Znajd1, form.Zastp1}) {
        a->setEnabled(false);
    }
}

// The rest of a successful identification: data opened meanwhile may be
// saved, the settings are written, and the table is put away empty.
void TakeWelder(TForm1& form) {
    form.Connected = true;
    // Commands are refused while the search runs, so nothing can have been
    // opened since the first question; the check stays for safety. An error
    // while saving does not undo the connection.
    try {
        const bool tableRows = TForm1::IsShown(form.Grid) && form.GridCells.RowCount() > 2;
        if (TextViewHoldsLines(form) || tableRows) {
            const tav::Answer answer = form.Platform().MessageDialog(
                tav::text::Q(Id::SaveDataToTheFile, form.Language()), tav::MsgKind::Confirmation,
                tav::kBtnYes | tav::kBtnNo);
            // No goes on as Yes does, only without saving.
            if (answer == tav::Answer::Yes) {
                form.SpeedButton3Click();
            }
        }
    } catch (...) {
    }
    form.SaveSettingsFile();
    TForm1::SetShown(form.Grid, false);
    TForm1::SetShown(form.PasekObjasnieniaOceny, false);
    form.GridCells.SetRowCount(2);
}

// The ports that exist but were refused to us, one line each naming the
// port, its device and the fix, under a heading of their own.
QString RefusedPortsMessage(const std::vector<tav::link::UnopenedPort>& unopened,
                            std::uint8_t language) {
    QString message = tav::text::Q(Id::RefusedPorts, language) + QStringLiteral("\n");
    for (const tav::link::UnopenedPort& port : unopened) {
        const Id reason = port.reason == tav::link::OpenRefusal::Permission
                              ? Id::PortPermissionDenied
                              : Id::PortInUse;
        message += QStringLiteral("\n") + QString::fromStdString(port.name) + QStringLiteral(" (") +
                   QFile::decodeName(port.device.c_str()) + QStringLiteral(")") +
                   tav::text::Q(reason, language);
    }
    return message;
}

// A refusal told once per search: the port and why.
std::string RefusalKey(const tav::link::UnopenedPort& port) {
    const bool permission = port.reason == tav::link::OpenRefusal::Permission;
    return port.name + (permission ? " permission" : " in use");
}

}  // namespace

void TForm1::SpeedButton8Click() {
    // Shown data are offered for saving first; Cancel leaves all as it was.
    if (TextViewHoldsLines(*this) || (IsShown(Grid) && DataModified)) {
        if (!AskSaveData(tav::text::Pl(Id::SaveBeforeConnect), tav::text::En(Id::SaveBeforeConnect),
                         tav::kBtnYes | tav::kBtnNo | tav::kBtnCancel, SaveStyle::ThroughSaveAs)) {
            return;
        }
        Pulpit->clear();
        SetShown(Pulpit, false);
    }

    // No other command may run inside the search (it would find the port
    // closed under it); the search window stays live.
    LongCommand busy(*this);
    SetDataIncomplete(false);
    EnterSearchStart(*this);

    TWyszukaj* search = windows_.Wyszukaj;
    SearchAborted = false;
    if (search != nullptr) {
        search->show();
    }
    // The search window goes when the command ends, however it ends.
    const std::unique_ptr<TWyszukaj, void (*)(TWyszukaj*)> closeSearch(
        search, [](TWyszukaj* window) { window->close(); });
    Connected = false;
    std::uint32_t messageMark = tav::GetTickCount();

    tav::link::SearchCallbacks callbacks;
    callbacks.aborted = [this] { return SearchAborted; };
    callbacks.tryingPort = [this, search](int, const std::string& name) {
        if (search != nullptr) {
            search->Label1->setText(QString::fromStdString(name) + QLatin1Char('?'));
            search->Label1->adjustSize();
        }
        // Here the search window's close takes effect, and the windows repaint.
        platform_.ProcessMessages(true);
    };
    callbacks.noWelder = [this](const std::string&) {
        ApplyInterfaceLanguage();
        EnterConnectionState(ConnectionState::NotConnected);
        ShowStatus(tav::text::Q(Id::StatusWelderDisconnected, Language()), tav::colors::clRed());
    };

    // The port refusals the user has been told of during this search.
    std::set<std::string> refusalsTold;
    while (!Connected && !SearchAborted) {
        const tav::link::SearchResult pass = tav::link::SearchPass(Port, RxBuffer, callbacks);
        if (pass.welder) {
            TakeWelder(*this);
            ShowConnectedWelder(pass.welder->portName, pass.welder->typeLine);
            ApplyInterfaceLanguage();
            EnterConnected(*this);
            ShowStatus(tav::text::Q(Id::StatusWelderConnected, Language()), tav::colors::clLime());
        }
        // Ports that exist but were refused (no permission, held by another
        // program) are told once per search, at once and before anything
        // else: waiting cannot mend them, and the user must know what to do.
        // A search the user has stopped says nothing more of them.
        std::vector<tav::link::UnopenedPort> untold;
        for (const tav::link::UnopenedPort& port : pass.unopened) {
            if (refusalsTold.insert(RefusalKey(port)).second) {
                untold.push_back(port);
            }
        }
        if (!Connected && !SearchAborted && !untold.empty()) {
            platform_.MessageDialog(RefusedPortsMessage(untold, Language()), tav::MsgKind::Error,
                                    tav::kBtnOk);
            // The not-responding message comes 10 s after this one at the
            // earliest.
            messageMark = tav::GetTickCount();
        }
        if (!Connected && tav::TicksSince(messageMark) > kNotRespondingMs) {
            platform_.MessageDialog(tav::text::Q(Id::WelderNotResponding, Language()),
                                    tav::MsgKind::Error, tav::kBtnOk);
            messageMark = tav::GetTickCount();
        }
        if (!Connected && !SearchAborted && pass.portsOpened == 0) {
            tav::WaitMs(kIdlePassPauseMs);
        }
    }

    // The Tools menu as the search left it: offered only with a welder.
    SetMenuEnabled(Narzdzia1, Connected);
}

bool TForm1::LetWelderFinishSending() {
    if (!Connected || !tav::link::AnswerMayGoOn(Port)) {
        return true;
    }
    const LongCommand running(*this);
    DownloadCancelled = false;
    TForm9* wait = windows_.Form9;
    bool shown = false;
    bool quiet = false;
    std::uint32_t pumped = 0;
    try {
        quiet = tav::link::WaitForQuietLine(
            Port, RxBuffer, tav::link::kQuietLineMs, [&](std::uint32_t elapsed) {
                // As long as a drain of the exchanges would wait, nothing is
                // shown; beyond it the wait window says why and offers Cancel.
                if (!shown && elapsed > tav::link::kQuietLineMs && wait != nullptr) {
                    wait->ShowPainted();
                    wait->Label1->setText(tav::text::Q(Id::StillSending, Language()));
                    shown = true;
                }
                if (elapsed - pumped >= 20) {
                    pumped = elapsed;
                    platform_.ProcessMessages(true);
                }
                return !DownloadCancelled;
            });
    } catch (const ECommError& error) {
        if (shown) {
            wait->hide();
        }
        if (tav::link::IsLinkLost(error)) {
            LoseLink();
            return false;
        }
        throw;
    }
    if (shown) {
        wait->hide();
    }
    DownloadCancelled = false;
    return quiet;
}

bool TForm1::EraseGuardAllows() {
    namespace archive = tav::archive;
    const std::optional<std::string> path = archive::DefaultArchivePath();
    if (!path) {
        return true;  // storing is off: there is no archive to compare with
    }
    int held = -1;
    try {
        held = tav::link::QueryRecordCount(Connected, Port, RxBuffer);
    } catch (const ECommError&) {
        // The erase question and the erase itself report the failure as
        // they always have.
        held = -1;
    }
    if (held <= 0) {
        // Nothing to lose, or no answer: the question as always.
        return true;
    }
    bool holds = false;
    try {
        // No archive yet holds none of them.
        const auto known = archive::OpenToCompare(*path);
        holds = known && archive::ArchiveHoldsAll(*known, tav::link::NotedTypeLine(Port), held);
    } catch (const std::exception&) {
        holds = false;
    }
    if (!holds) {
        const std::uint8_t language = Language();
        const QString question = tav::text::Q(Id::EraseNotArchived1, language) +
                                 QString::number(held) +
                                 tav::text::Q(Id::EraseNotArchived2, language);
        switch (platform_.MessageDialog(question, tav::MsgKind::Confirmation,
                                        tav::kBtnYes | tav::kBtnNo | tav::kBtnCancel)) {
            case tav::Answer::Yes:
                SBPobierzCaloscClick();
                if (!Connected) {
                    return false;
                }
                break;
            case tav::Answer::No:
                break;
            default:
                return false;
        }
    }
    // The erase entry names the count the welder held.
    tav::link::NoteRecordCount(Port, held);
    return true;
}

void TForm1::SBKasujClick() {
    if (!LetWelderFinishSending() || !EraseGuardAllows()) {
        return;
    }
    const int answer =
        platform_.MessageBox(tav::text::Q(Id::EraseQuestion, Language()), QString(),
                             tav::kMbYesNo | tav::kMbIconWarning | tav::kMbDefButton2);
    if (answer != static_cast<int>(tav::Answer::Yes)) {
        return;
    }
    // No other input while the welder is asked (about 1.2 seconds).
    const LongCommand running(*this);
    // Every failure from here on shows the failure box: after "Yes", silence
    // could make the user believe the memory was erased. A lost link also
    // ends the connection; the shown data stays as it is.
    bool erased = false;
    try {
        erased = tav::link::EraseMemoryWatched(Port, RxBuffer) == tav::link::EraseReply::Erased;
    } catch (const ECommError& error) {
        if (tav::link::IsLinkLost(error)) {
            LoseLink();
        }
    } catch (...) {
    }
    platform_.MessageDialog(tav::text::Q(erased ? Id::MemoryErased : Id::EraseFailed, Language()),
                            tav::MsgKind::Information, tav::kBtnOk);
}
