// Every text pair of the program in one keyed table, so each text exists
// once. A text is chosen when it is shown: English when the interface
// language is 1, Polish otherwise. The literals are UTF-8 here; the core
// converts them to Windows-1250 with Cp1250() below, the windows to QString
// with the helpers of desktop/platform/QtTexts.h.
//
//   tav::text::Get(Id::CompanyNameSaved).en        "Company name saved!"
//   tav::text::For(Id::PageLabel, language)        "Page " or "Strona "
//   tav::text::Cp1250(Id::WelderNotResponding, 0)  Windows-1250 bytes
//
// Pieces of built messages are entries of their own (e.g. CountMismatch1,
// CountMismatch2, CountMismatch3 are joined around the two numbers). A piece
// that exists in one language only has an empty other half; its comment says
// how the message is built.
//
// The captions and hints of the main window's controls are in a second
// table, keyed by the control's objectName (ControlTexts()), which
// TForm1::ApplyInterfaceLanguage walks in order.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tav::text {

struct Pair {
    std::string_view pl;  // UTF-8
    std::string_view en;  // UTF-8
};

enum class Id {
    // ------------------------------------------------------- main window
    AppTitle,                  // "Tavelin" (both)
    ProductLabel,              // "Tavelin " (both), followed by Version
    Version,                   // "3.2" (both)
    LabelWelderConnected,      // Label1 caption when connected
    LabelWelderDisconnected,   // Label1 caption when not connected
    StatusWelderConnected,     // status panel 0 after a found welder
    StatusWelderDisconnected,  // status panel 0 after a port without a welder
    DataNotEditable,           // double click on Edit2

    // ------------------------------------------------------- languages
    LanguageReminder,  // after a language switch, in the new language

    // ------------------------------------------------------- settings
    CompanyNameSaved,     // "+"
    CompanyNameNotSaved,  // "+" when config.cfg could not be written

    // ------------------------------------------------------- unsaved data
    SaveDataClearScreen,  // "Zapisać dane do pliku?" (clear screen)
    SaveDataToTheFile,    // "Czy zapisać dane do pliku?" (closing, after identify)
    SaveDataToAFile,      // "Czy zapisać dane do pliku?" / "...to a file?" (open)
    SaveBeforeConnect,    // connect and the text downloads

    // ------------------------------------------------------- welder link
    SearchCaption,  // search window caption
    WelderNotResponding,
    EraseQuestion,  // simple box, empty title, flags 308
    MemoryErased,
    EraseFailed,

    // ------------------------------------------------------- table downloads
    WaitLabel,  // wait window label
    // Missing header lines. English: the whole message is MissingHeaders.en.
    // Polish: MissingHeaders.pl + (site line missing ? MissingHeadersSite.pl)
    //   + (type line missing ? (site missing ? MissingHeadersSiteAndType.pl
    //   : MissingHeadersType.pl)) + MissingHeadersTryAgain.pl.
    MissingHeaders,
    MissingHeadersSite,
    MissingHeadersSiteAndType,
    MissingHeadersType,
    MissingHeadersTryAgain,
    NoDataInMemory,  // count 0
    FromAfterTo,     // from-date later than to-date
    NoFusionsInPeriod,
    NoFusionsInMemory,
    // Count mismatch: CountMismatch1 + parsed + CountMismatch2 + count +
    // CountMismatch3, in both languages.
    CountMismatch1,
    CountMismatch2,
    CountMismatch3,

    // ------------------------------------------------------- date dialog
    DateFrom,      // GroupBox1
    DateTo,        // GroupBox2
    DateDownload,  // SpeedButton1 (confirm)
    DateAbort,     // SpeedButton2
    DateMonth,     // Label3, Label5
    DateYear,      // Label4, Label6
    InvalidDate,

    // ------------------------------------------------------- table editing
    RemoveSelectedQuestion,
    // Polish: ReplacedCount.pl + count; English: count + ReplacedCount.en.
    ReplacedCount,
    // SiteIdNotFound1 + the ID + SiteIdNotFound2, in both languages.
    SiteIdNotFound1,
    SiteIdNotFound2,
    SiteDialogTitle,
    SiteDialogCurrent,  // GroupBox1
    SiteDialogNew,      // GroupBox2
    SiteDialogReplace,  // Button1
    SiteDialogCancel,   // Button2

    // ------------------------------------------------------- reports
    SaveFilter,        // Save as filter, per language
    SaveFilterDesign,  // the save dialog's filter before the first Save as
    OpenFilter,        // Open filter, per language
    OpenFilterDesign,  // the open dialog's filter before the first Open
    HtmlNotForText,    // an HTML name with the text view shown
    // FileExists1 + final name + FileExists2, in both languages.
    FileExists1,
    FileExists2,
    FileOpenError,
    WriteError,  // a write failed (full disk)
    NotAReport,
    ImportCaption,  // import progress window caption (both)
    ImportStatus,   // status text of an import without a count
    PrintTempFailed,
    PrintFileFailed,
    PreviewFailed,
    PageLabel,  // followed by the page number
    PrintJobTitle,

    // ------------------------------------------------------- text tools
    EndOfDocument,
    DynamicCastFailed,   // "Dynamic Cast Failed!" (both)
    DynamicCastCaption,  // "Find/Rep" (both)

    // ------------------------------------------------------- about and help
    AboutCaption,        // "O programie" (both)
    AboutVersion,        // "Wersja:" / "Version:"
    HelpPolishCaption,   // "Pomoc" (both)
    HelpEnglishCaption,  // "Help" (both)

    // ------------------------------------------------------- errors of a command
    // SerialPortError + code + ": " + strerror(LastError).
    SerialPortError,
    // UnexpectedError + what().
    UnexpectedError,

    // ------------------------------------------------------- data folder of the launcher
    // DataDirUnusable1 + folder + ": " + reason + DataDirUnusable2 + current directory + ".".
    DataDirUnusable1,
    DataDirUnusable2,
    // ------------------------------------------------------- long commands: cancel, lost link
    // %1, %2 in these texts are filled in with QString::arg (numbers, a port name).
    WaitCancel,          // the wait window's Cancel button
    LinesReceived,       // wait window progress of a text download: %1 lines
    CancelledRecordsOf,  // %1 of %2 records received
    CancelledRecords,    // %1 records received (period download: no count)
    CancelledLines,      // %1 lines received (text downloads)
    LinkLostRecordsOf,   // lost link during a table download: %1 of %2 records
    LinkLostRecords,     // lost link during the period download: %1 records
    LinkLostLines,       // lost link during a text download: %1 lines
    LinkLost,            // lost link during a command without counts
    IncompleteData,      // caption and status bar mark of incomplete data
    // Other port errors: PortErrorPrefix + operation + ": " + reason +
    // PortErrorNumbers (%1 failure point, %2 errno). An operation without a
    // reason (PortNotOpen) is followed by PortErrorNumbers directly.
    PortErrorPrefix,
    PortNotOpen,       // 7
    PortOpen,          // 8, %1 port name
    PortWrite,         // 9
    PortRead,          // 10
    PortClose,         // 11
    PortSetup,         // 14, 15, 16, 17
    PortQuery,         // 18
    PortOther,         // any other failure point
    ReasonNoSuchPort,  // ENOENT
    ReasonPermission,  // EACCES, EPERM
    ReasonBusy,        // EBUSY
    ReasonIo,          // EIO
    ReasonNoDevice,    // ENXIO, ENODEV
    ReasonNotSerial,   // ENOTTY
    ReasonSettings,    // EINVAL
    ReasonTimeOut,     // EAGAIN, ETIMEDOUT
    ReasonOther,       // any other errno
    PortErrorNumbers,  // " (%1, errno %2)"
    // ------------------------------------------------------- ports the search could not open
    // After the not-responding text, one line per port:
    // "COM3" + " (" + device + ")" + PortPermissionDenied / PortInUse.
    PortPermissionDenied,
    PortInUse,
    // ------------------------------------------------------- fusion archive
    ArchiveMenu,
    ArchiveTitle,
    ArchiveNotStored,
    ArchiveSetAside1,
    ArchiveSetAside2,
    ArchiveOff,
    ArchiveCannotOpen,
    ArchiveTabDownloads,
    ArchiveTabFusions,
    ArchiveTabStats,
    ArchiveColId,
    ArchiveColStarted,
    ArchiveColKind,
    ArchiveColRecords,
    ArchiveColEnded,
    ArchiveColNote,
    ArchiveColDownloads,
    ArchiveOpen,
    ArchiveRefresh,
    ArchiveVerify,
    ArchiveSite,
    ArchiveFrom,
    ArchiveTo,
    ArchiveOperator,
    ArchiveEvaluation,
    ArchiveSearch,
    ArchiveOpenInTable,
    ArchiveFound,
    ArchiveBy,
    ArchiveBySite,
    ArchiveByOperator,
    ArchiveByMonth,
    ArchiveStatFusions,
    ArchiveStatShare,
    ArchiveStatShort,
    ArchiveTotal,
    ArchiveBadDate,
    // ------------------------------------------------------- desktop: recent files, editing mode
    // RecentFileMissing1 + path + RecentFileMissing2.
    RecentFileMissing1,
    RecentFileMissing2,
    EditingStatus,  // status bar while manual table editing is on
    // ------------------------------------------------------- printed pages and PDF
    PageOfPages,      // the foot of a printed page: %1 the page, %2 the pages
    SentToPrinter,    // status bar after a print job: %1 the printer, %2 the pages
    ExportPdfFilter,  // the PDF export's save dialog filter
    PreviewOffer,     // after the preview error: the built-in preview instead?
    PrintFailed,      // the printer would not start or failed on the way
    PdfCreator,       // the PDF's creator

    // ------------------------------------------------ the company server
    CompanyServer,      // "Company server:" before the address
    CompanySave,        // button keeping the address
    CompanyNone,        // no server named
    CompanyBadAddress,  // followed by why
    CompanyWaiting,     // followed by the number waiting
    CompanyLastSent,    // "; last sent: ", followed by a time
    CompanyNeverSent,   // in place of that time
    CompanySending,     // a sending runs now
    CompanyFailed,      // followed by the error of the last sending

    // ------------------------------------------------ spreadsheet report and web portal
    XlsxSheetReport,  // the spreadsheet's first sheet
    XlsxSheetTotals,  // the second sheet: totals
    XlsxCompany,      // header field labels of the spreadsheet
    XlsxWelderType,
    XlsxDownloadTime,
    XlsxPeriodFrom,
    XlsxPeriodTo,
    XlsxMarkHeading,      // the 18th column: the written mark of a failed fusion
    XlsxMarkNotAccepted,  // the mark of evaluation "-"
    XlsxMarkError,        // the mark of an error code, followed by the code
    XlsxTotalsBySite,     // totals sheet: block titles
    XlsxTotalsByOperator,
    XlsxFusions,  // totals sheet: column headings
    XlsxAccepted,
    XlsxNotAccepted,
    XlsxWithErrors,
    XlsxTotal,     // the sum line
    PortalTitle,   // the portal's name in every page title
    PortalSignIn,  // sign-in page and button
    PortalUser,
    PortalPassword,
    PortalSignInButton,
    PortalSignOut,
    PortalSignInFailed,  // wrong name or password
    PortalThrottled,     // too many failed sign-ins; followed by seconds
    PortalBadForm,       // a form without its valid token
    PortalNotFound,
    PortalForbidden,
    PortalStart,  // navigation
    PortalDownloads,
    PortalFusions,
    PortalStatistics,
    PortalVerify,
    PortalChain,
    PortalLanguage,  // the language switch
    PortalSignedInAs,
    PortalLatestDownloads,  // start page
    PortalFailedWeek,
    PortalPcs,
    PortalNone,  // an empty list
    PortalPc,    // column headings
    PortalWelder,
    PortalKind,
    PortalEnd,
    PortalStarted,
    PortalRecords,
    PortalEntries,
    PortalLastSent,
    PortalChainState,
    PortalChainIntact,
    PortalChainBroken,
    PortalSite,  // filters
    PortalFrom,
    PortalTo,
    PortalOperator,
    PortalEvaluation,
    PortalAll,
    PortalAccepted,
    PortalFailed,
    PortalSearch,
    PortalPrevious,  // paging
    PortalNext,
    PortalShown,       // followed by first-last of total
    PortalOf,          // between the shown range and the total
    PortalFailedMark,  // the written mark of a failed fusion row
    PortalSiteReport,  // site page: the report downloads
    PortalSiteFusions,
    PortalStatsPerWeekSite,  // statistics charts
    PortalStatsPerWeekOperator,
    PortalStatsShare,
    PortalStatsShortTime,
    PortalStatsTemperature,
    PortalStatsTable,
    PortalOther,         // the chart series of the remaining groups
    PortalVerifyUpload,  // verify page
    PortalVerifyButton,
    PortalVerifyMatches,  // followed by the row count
    PortalVerifyDiffers,  // followed by differing of rows
    PortalVerifyRow,
    PortalVerifyColumns,
    PortalVerifyArchived,
    PortalVerifyReport,
    PortalVerifyUnknown,
    PortalVerifyPublicNote,  // visitors see no archived value
    PortalNotAReport,
    PortalTooLarge,
    PortalChainRun,  // chain check page
    PortalChainOk,   // followed by entries and PCs
    PortalChainProblems,
    PortalPcs2,  // ", PCs: "
    PortalProblem,
    PortalArchiveError,  // followed by the error
    PortalTotals,        // fusion totals

    PortalKindTable,  // the kinds of download
    PortalKindPeriod,
    PortalKindText,
    PortalKindMemory,
    PortalEndComplete,  // how a download ended
    PortalEndCountMismatch,
    PortalEndNoData,
    PortalEndSilent,
    PortalEndCancelled,
    PortalEndLinkLost,
    PortalEndInterrupted,
    // ------------------------------------------------ company server: roles, TLS, chain conflicts
    ServerConflictDiverged,  // %1 the place of the chain taken by another download
    ServerConflictBehind,    // %1 the server's last place of this PC's chain
    ServerConflictOtherPc,   // %1 the PC the chain belongs to
    ServerConflictUnbound,   // %1 this archive's PC id
    ServerConflictNotAPc,    // %1 the role of the address
    ServerWeakTls,           // %1 the sslmode the address names
    ServerInitDone,  // %1 address, %2 version, %3 version before, %4 PC group, %5 reader group, %6
                     // owner
    ServerInitDerived,     // %1 downloads whose fusions were derived from their bytes
    ServerPcAdded,         // %1 the PC's role
    ServerReaderAdded,     // %1 the reader's role
    ServerPasswordShown,   // %1 the role; followed by the password
    ServerPasswordPrompt,  // %1 the role
    ServerNoPassword,
    ServerCommandArgs,
    ServerNeedsAddress,
    ServerBadRoleName,  // followed by the name
    ServerNoPc,         // in the list of PCs, for a chain of no PC
    ArchiveReattached,  // %1 copied from the server, %2 linked after them
    ArchiveReattachNothing,
    ArchiveNewPcDone,  // %1 the new PC id, %2 downloads moved, %3 the old PC id
    ArchiveNeedsServer,
    // ------------------------------------------------ verify: the grouped result
    // %1, %2, ... are filled in by the result's text (ArchiveLogic.h VerifyText).
    VerifyMatches,            // summary: %1 rows
    VerifyDiffers,            // summary: %1 rows
    VerifyRowOne,             // "row %1"
    VerifyRowsMany,           // "rows %1" (ranges, "1-3, 7")
    VerifyChangedTitle,       // %1 values
    VerifyCellLine,           // %1 row, %2 column heading, %3 archived, %4 report
    VerifyCellLineHidden,     // the same without the archived value: %3 report
    VerifyRenamedTitle,       // %1 mappings
    VerifyRenamedLine,        // %1 archived site ID, %2 shown name, %3 rows
    VerifyRenamedLineHidden,  // %1 shown name, %2 rows
    VerifyMovedTitle,         // %1 fusions
    VerifyUnknownTitle,       // %1 rows
    VerifyMissingTitle,       // %1 download id, %2 fusions
    VerifyMissingLine,        // %1 place in the download, %2 the fusion's cells
    VerifyMissingLineHidden,  // %1 place in the download
    VerifyNoDownload,         // no download has the report's header lines
    VerifyWindowTitle,        // the result window's caption
    VerifySaveText,           // its button
    VerifyPrint,              // its button
    VerifyTextFilter,         // the save dialog's filter
    // ------------------------------------------------ the supervisor's table and window
    // The totals of a table (status bar, printed pages): %1 fusions, %2
    // accepted, %3 not accepted, %4 with errors; the second for one fusion.
    EvaluationTotals,
    EvaluationTotalsOne,
    FusionNotAccepted,  // a not accepted fusion's mark, as read aloud
    FusionWithError,    // a fusion with an error code's mark, as read aloud
    SiteContinued,      // after the site heading on a continuation page
    RefusedPorts,       // before the lines of the ports refused to us
    WelderOnPort,       // the connected welder: %1 the port, %2 its type line
    RowsToDelete,       // below the delete question: %1 rows
    AboutTitle,         // the about box's title
    // Why a report file could not be read (after the file's name): %1 errno.
    FileMissing,
    FileNoPermission,
    FileIsFolder,
    FileReadFailed,
    // ------------------------------------------------ bounded input, signals, archive files
    // A download cut at a bound: OverrunRecordsKept (table) or
    // OverrunLinesKept (text) with %1 what the welder sent (one of the five
    // Overrun... texts after them) and %2 the records or lines received.
    OverrunRecordsKept,
    OverrunLinesKept,
    OverrunRecords,
    OverrunLines,
    OverrunLineLength,
    OverrunBytes,
    OverrunDuration,
    // tavelin-cli: a download ended by a signal, %1 the signal ("SIGINT").
    DownloadInterrupted,
    // The archive file of a query or of the archive window, %1 the file.
    ArchiveMissing,
    ArchiveForeign,
    ArchiveDamaged,
    ArchiveOlder,
    // Another program holds the archive's lock: the download is kept.
    ArchiveBusy,
    // tavelin-cli at its end with the lock still held: %1 the file the
    // download is kept in.
    ArchiveKeptInFile,
    // ------------------------------------------------ web portal: the grouped verify result
    PortalVerifyColumn,     // a value's column heading
    PortalVerifyDownloads,  // the downloads holding the fusion
    PortalVerifyShownAs,    // a renamed site's name in the report
    PortalVerifyRows,       // the report's rows
    PortalVerifyRecord,     // a missing fusion's place in its download
    PortalVerifyScopeNote,  // a viewer sees no archived value of other sites
    // ------------------------------------------------ archive window: company view
    ArchiveKindTable,  // the archive's kinds of download, in the window
    ArchiveKindPeriod,
    ArchiveKindText,
    ArchiveKindMemory,
    ArchiveEndComplete,  // how a download ended, in the window
    ArchiveEndCountMismatch,
    ArchiveEndNoData,
    ArchiveEndSilent,
    ArchiveEndCancelled,
    ArchiveEndLinkLost,
    ArchiveEndInterrupted,
    ArchiveHeadSite,  // the statistics' first column, by what it groups
    ArchiveHeadOperator,
    ArchiveHeadMonth,
    ArchiveStatsFilters,   // followed by the filters in use
    ArchiveStatsNoFilter,  // no filter in use
    ArchiveSource,         // the source switch's label
    ArchiveSourceLocal,
    ArchiveSourceServer,
    ArchiveColPc,
    ArchiveColWelder,
    ArchiveFilterPc,
    ArchiveFilterWelder,
    ArchiveAllPcs,
    ArchiveAllWelders,
    ArchiveAcrossWelders,      // the statistics' check box
    ArchiveServerUnreachable,  // followed by the reason
    ArchiveServerShown,        // followed by the server's address
    VerifyUsedLocal,           // followed by the archive's file
    VerifyUsedServer,          // followed by the server's address
    VerifyUsedLocalNoServer,   // followed by the reason; this PC's archive was used
    // Why the company server is out of reach, in words (each follows one
    // of the "... Reason: " texts above).
    ServerCauseRefused,
    ServerCauseUnknownHost,
    ServerCauseTimedOut,
    ServerCauseNoRoute,
    ServerCauseLost,
    ServerCauseTls,
    ServerCauseLogin,
    ServerCauseNotAllowed,
    ServerCauseNoDatabase,

    // ------------------------------------------------ new records, erase guard, spreadsheet export
    ExportXlsxFilter,     // the spreadsheet export's save dialog filter
    NewRecordsNoArchive,  // no download of this welder's type in the archive: offer all records
    NewFusionsOne,        // the count of fusions not in the archive before: 1
    NewFusionsFew,        // %1 ends in 2..4 (not 12..14)
    NewFusionsMany,       // every other count
    NewFusionMark,        // a table row's mark: the fusion was not in the archive before
    EraseNotArchived1,    // EraseNotArchived1 + N + EraseNotArchived2: the erase guard's question
    EraseNotArchived2,
    StillSending,       // the wait window while the welder finishes an answer after a Cancel
    ArchiveKindErase,   // the archive window's kind of an erase entry
    ArchiveEndOverrun,  // how a download ended: cut at a reception bound

    Count_
};

inline constexpr int kIdCount = static_cast<int>(Id::Count_);

// The pair of an id.
const Pair& Get(Id id);

// The language texts are shown in for an interface language: 1 (English)
// for 1, 0 (Polish) for every other value.
constexpr std::uint8_t TextLanguage(std::uint8_t interfaceLanguage) {
    return interfaceLanguage == 1 ? 1 : 0;
}

// "12 new fusions" in the language's plural form (English when 1, Polish
// otherwise), UTF-8.
std::string NewFusions(int count, std::uint8_t language);

// The text for an interface language: English when 1, Polish otherwise.
inline std::string_view For(Id id, std::uint8_t language) {
    return language == 1 ? Get(id).en : Get(id).pl;
}

// The same as Windows-1250 bytes, as the core holds every string.
std::string Cp1250(Id id, std::uint8_t language);

// `pattern` with %1 .. %9 replaced by the first to the ninth value; a mark
// without a value stays as it is.
std::string Fill(std::string_view pattern, std::initializer_list<std::string_view> values);
std::string Fill(std::string_view pattern, const std::vector<std::string>& values);

// The text (UTF-8) with %1 and %2 replaced by `first` and `second`.
std::string Filled(Id id, std::uint8_t language, std::string_view first,
                   std::string_view second = {});

// ------------------------------------------------------------ control texts

enum class ControlRole {
    Hint,         // the control's hint (tooltip)
    Caption,      // a label's text, a menu's title or a menu item's text
    CaptionHint,  // a menu item whose caption is the current hint of `hintOf`
};

struct ControlText {
    std::string_view name;  // objectName of the control, menu or action
    ControlRole role;
    std::string_view pl;  // UTF-8; empty for CaptionHint
    std::string_view en;
    std::string_view hintOf;  // CaptionHint: the button whose hint is copied
};

// The texts the interface language sets on the main window, in the order
// they are applied: hints, legend captions, menu captions (hints before the
// captions that copy them).
std::span<const ControlText> ControlTexts();

// Texts of the main window that are the same in both languages (the
// language buttons' hints, the language menu items, the context menus): set
// once at construction.
std::span<const ControlText> FixedControlTexts();

// The captions of the menu bar's entries with their mnemonics ('&' before
// the letter that opens the entry with Alt), set over the captions above
// (the same texts, marked).
std::span<const ControlText> MenuMnemonics();

}  // namespace tav::text
