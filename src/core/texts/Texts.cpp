/*
 * Keeps every interface text in Polish and English, plus the captions and hints of named controls,
 * and builds texts from them. kEntries is indexed directly by Id: two compile-time checks keep
 * exactly one entry per id, in enum order, so Get is a bounds-checked array access. NewFusions
 * picks one of three forms from the count's last digits, Fill and Filled put values into the
 * placeholders %1 to %9, and Cp1250 passes a chosen text through the Windows-1250 converter. The
 * three ControlText tables are exposed whole as spans over static arrays.
 */
#include "core/texts/Texts.h"

#include <array>

#include "core/platform/Cp1250.h"

namespace tav::text {
namespace {

// One text id with its two-language pair. Lookup goes by position, not by this id; the id is
// stored so that InIdOrder can prove that position and id agree.
struct Entry {
    Id id;
    // Both halves may hold the same text: SaveFilterDesign has the Polish filter in both.
    // MissingHeaders holds a whole English sentence while the English halves of the MissingHeaders
    // pieces after it are empty, so joining the pieces gives a complete message in either
    // language.
    Pair pair;
};

// Polish first, English second, exactly as shown to the user (spacing and
// spelling included).
constexpr Entry kEntries[] = {
    {Id::AppTitle, {"Tavelin", "Tavelin"}},
    {Id::ProductLabel, {"Tavelin ", "Tavelin "}},
    {Id::Version, {"3.2", "3.2"}},
    {Id::LabelWelderConnected, {"Zgrzewarka podłączona", "Welder connected"}},
    {Id::LabelWelderDisconnected, {"Zgrzewarka niepodłączona", "Welder disconnected"}},
    {Id::StatusWelderConnected, {" Zgrzewarka podłączona...", "Welder connected..."}},
    {Id::StatusWelderDisconnected, {" Zgrzewarka niepodłączona...", "Welder disconnected..."}},
    {Id::DataNotEditable, {"Tych informacji nie można edytować!", "This data cannot be edited!"}},

    {Id::LanguageReminder,
     {"Zanim pobierzesz dane ze zgrzewarki, nie zapomnij zmienić język zgrzewaki na polski!",
      "Before you download data from the welder don't forget to change welder's language to "
      "english!"}},

    {Id::CompanyNameSaved, {"Nazwa firmy zapisana!", "Company name saved!"}},
    {Id::CompanyNameNotSaved,
     {"Nie można zapisać nazwy firmy! Błąd zapisu pliku config.cfg.",
      "Unable to save the company name! Write error in config.cfg."}},

    {Id::SaveDataClearScreen, {"Zapisać dane do pliku?", "Save data to the file?"}},
    {Id::SaveDataToTheFile, {"Czy zapisać dane do pliku?", "Save data to the file?"}},
    {Id::SaveDataToAFile, {"Czy zapisać dane do pliku?", "Save data to a file?"}},
    {Id::SaveBeforeConnect,
     {"Przed połączeniem ze zgrzewarką okno danych musi zostać zamknięte.Czy zapisać dane do "
      "pliku?",
      "Before connecting to the welder data window must be closed.Save data to a file?"}},

    {Id::SearchCaption, {"Wyszukiwanie zgrzewarki....", "Searching for welder...."}},
    {Id::WelderNotResponding,
     {"Zgrzewarka nie odpowiada. Sprawdź kabel lub wyłącz a nastepnie włącz zgrzewarkę!",
      "Welder is not responding. Check the cable or turn off/on the welder!"}},
    {Id::EraseQuestion,
     {"Wymazanie pamięci zgrzewarki jest operacją nieodwracalną. Jesteś pewien że chcesz "
      "wymazać pamięć zgrzewarki??",
      "Erasing welder's memory is irreversible? Are you sure you want to erase welders' "
      "memory?"}},
    {Id::MemoryErased, {"Pamięć zgrzewarki wymazana!", "Welder's memory erased!"}},
    {Id::EraseFailed,
     {"Nie można wymazać pamięci zgrzewarki! Sprawdź kabel lub wyłącz a nastepnie włącz "
      "zgrzewarkę!",
      "Unable to erase welder's memory! Check the cable or turn off/on the welder!"}},

    {Id::WaitLabel, {"Pobieram dane, proszę czekać....", "Loading data, please wait...."}},
    {Id::MissingHeaders,
     {"Nie udało się pobrać ", "Not all fusion data have been downloaded. Try again!"}},
    {Id::MissingHeadersSite, {"danych lokalizacji", ""}},
    {Id::MissingHeadersSiteAndType, {" oraz typu zgrzewarki.", ""}},
    {Id::MissingHeadersType, {"typu zgrzewarki.", ""}},
    {Id::MissingHeadersTryAgain, {"Spróbuj ponownie!", ""}},
    {Id::NoDataInMemory, {"Brak danych w pamięci zgrzewarki!", "No data in welder's memory!"}},
    {Id::FromAfterTo,
     {"Data początkowa jest większa od daty końcowej. Wprowadź prawidłowy zakres dat!",
      "'From date' is greater than 'To date'. Correct From/To date values and try again!"}},
    {Id::NoFusionsInPeriod,
     {"Brak zgrzewów w podanym okresie czasu!", "No fusion data for the given time period!"}},
    {Id::NoFusionsInMemory, {"Brak zgrzewów w pamięci!", "No fusion data in welder's memory!"}},
    {Id::CountMismatch1, {"Pobrano ", "Warning! "}},
    {Id::CountMismatch2, {" zgrzewów z ", " out of "}},
    {Id::CountMismatch3, {" wszystkich zgrzewów w pamięci.", " welds were downloaded.Try again!"}},

    {Id::DateFrom, {"Od daty", "From date"}},
    {Id::DateTo, {"Do daty", "To date"}},
    {Id::DateDownload, {"Pobierz dane", "Download data"}},
    {Id::DateAbort, {"Anuluj", "Abort"}},
    {Id::DateMonth, {"Miesiąc", "Month"}},
    {Id::DateYear, {"Rok", "Year"}},
    {Id::InvalidDate, {"Niepoprawna data!", "Invalid date!"}},

    {Id::RemoveSelectedQuestion,
     {"Usunąć zaznaczone zgrzewy?", "Do you want to remove selected items?"}},
    {Id::ReplacedCount, {"Zamieniono pozycji: ", " items replaced"}},
    {Id::SiteIdNotFound1, {"Nazwa: '", "Phrase: '"}},
    {Id::SiteIdNotFound2,
     {"' nie występuje jako nazwa lokalizacji. Nie dokonano zamiany!",
      "' does not exist as construction site ID. Replace aborted!"}},
    {Id::SiteDialogTitle, {"Zmień nazwę lokalizacji", "Replace construction site ID"}},
    {Id::SiteDialogCurrent, {"Obecna nazwa lokalizacji", "Current construction site ID"}},
    {Id::SiteDialogNew, {"Nowa nazwa lokalizacji", "New construction site ID"}},
    {Id::SiteDialogReplace, {"Zamień", "Replace"}},
    {Id::SiteDialogCancel, {"Anuluj", "Cancel"}},

    {Id::SaveFilter,
     {"Raporty w wersji HTML|*.htm;*.html|Raporty w wersji tekstowej|*.txt",
      "Fusion report as HTML file|*.htm;*.html|Fusion report as text file|*.txt"}},
    {Id::SaveFilterDesign,
     {"Raport w wersji HTML|*.htm; *.html|Raport w wersji tekstowej|*.txt",
      "Raport w wersji HTML|*.htm; *.html|Raport w wersji tekstowej|*.txt"}},
    {Id::OpenFilter,
     {"Wszystkie pliki raportów|*.htm;*.html;*.txt|Raporty w wersji HTML|*.htm;*.html|Raporty "
      "w wersji tekstowej|*.txt",
      "All fusion report files|*.htm;*.html;*.txt|Fusion report as HTML file|*.htm;*.html|"
      "Fusion report as text file|*.txt"}},
    {Id::OpenFilterDesign,
     {"Wszystkie pliki raportów|*.htm;*.html; *.txt|Raporty w wersji HTML|*.htm; "
      "*.html|Raporty w wersji tekstowej|*.txt",
      "Wszystkie pliki raportów|*.htm;*.html; *.txt|Raporty w wersji HTML|*.htm; "
      "*.html|Raporty w wersji tekstowej|*.txt"}},
    {Id::HtmlNotForText,
     {"Tego typu danych nie można zapisac w pliku HTML (*.htm). Zapisz jako plik tekstowy "
      "(*.txt) !",
      "This type of data cannot be saved as an HTML (*.htm) file. Save it as a text file "
      "(*.txt) !"}},
    {Id::FileExists1, {"Plik: '", "File: '"}},
    {Id::FileExists2, {"' już istnieje. Zastąpić ten plik?", "' already exists.Replace?"}},
    {Id::FileOpenError,
     {"Błąd otwierania pliku do zapisu!", "Unable to save the file.File open error!"}},
    {Id::WriteError, {"Błąd zapisu pliku!", "Unable to save the file. Write error!"}},
    {Id::NotAReport,
     {"To nie jest plik raportu zgrzewania lub plik jest uszkodzony!",
      "This is not a valid fusion report file"}},
    {Id::ImportCaption, {"Importowanie danych....", "Importowanie danych...."}},
    {Id::ImportStatus,
     {"Importuję plik danych, proszę czekać...", "Importing data file, please wait..."}},
    {Id::PrintTempFailed,
     {"Błąd! Z niewiadomych przyczyn nie można uruchomic drukowania. Spóbuj zapisać plik jako "
      "*.htm lub *.txt i spróbuj ponownie!",
      "Error! For unknown reasons the fusion report cannot be printed. Save the report as *.htm "
      "or *.txt file and try again!"}},
    {Id::PrintFileFailed,
     {"Błąd! Nie można uruchomić drukowania. Spóbuj otworzyc plik w przeglądarce internetowej "
      "i uruchmić drukowanie!",
      "Error! The fusion report cannot be printed. Open the file in a web browser and start "
      "printing!"}},
    {Id::PreviewFailed,
     {"Błąd! Z niewiadomych przyczyn nie można uruchomic podglądu. Zapisz plik jako HTML i "
      "otwórz go w przeglądarce internetowej!",
      "Error! For unknown reasons the fusion report cannot be previewed. Save the report as "
      "HTML file and try to open it in a web browser!"}},
    {Id::PageLabel, {"Strona ", "Page "}},
    {Id::PrintJobTitle, {"Rizede - Drukowanie danych...", "Rizede - Printing data..."}},

    {Id::EndOfDocument, {"Wyszukiwanie zakończone.", "End of document reached."}},
    {Id::DynamicCastFailed, {"Dynamic Cast Failed!", "Dynamic Cast Failed!"}},
    {Id::DynamicCastCaption, {"Find/Rep", "Find/Rep"}},

    {Id::AboutCaption, {"O programie", "O programie"}},
    {Id::AboutVersion, {"Wersja:", "Version:"}},
    {Id::HelpPolishCaption, {"Pomoc", "Pomoc"}},
    {Id::HelpEnglishCaption, {"Help", "Help"}},

    {Id::SerialPortError, {"Błąd portu szeregowego ", "Serial port error "}},
    {Id::UnexpectedError, {"Nieoczekiwany błąd: ", "Unexpected error: "}},

    // data folder of the launcher
    {Id::DataDirUnusable1,
     {"Nie można użyć folderu danych programu ", "Cannot use the program's data folder "}},
    {Id::DataDirUnusable2,
     {". Ustawienia i pliki tymczasowe trafią do folderu ",
      ". Settings and temporary files go to the folder "}},
    // Long commands: cancel, lost link, port errors in words.
    {Id::WaitCancel, {"Anuluj", "Cancel"}},
    {Id::LinesReceived, {"Odebrano linii: %1", "Lines received: %1"}},
    {Id::CancelledRecordsOf,
     {"Pobieranie anulowane. Odebrano zgrzewów: %1 z %2.",
      "Download cancelled: %1 of %2 records received."}},
    {Id::CancelledRecords,
     {"Pobieranie anulowane. Odebrano zgrzewów: %1.", "Download cancelled: %1 records received."}},
    {Id::CancelledLines,
     {"Pobieranie anulowane. Odebrano linii: %1.", "Download cancelled: %1 lines received."}},
    {Id::LinkLostRecordsOf,
     {"Połączenie ze zgrzewarką zostało przerwane (odłączony kabel lub wyłączona zgrzewarka). "
      "Odebrano zgrzewów: %1 z %2; tabela jest niekompletna. Sprawdź kabel i połącz się "
      "ponownie.",
      "The connection to the welder was lost (cable unplugged or welder switched off). %1 of %2 "
      "records were received; the table is incomplete. Check the cable and connect again."}},
    {Id::LinkLostRecords,
     {"Połączenie ze zgrzewarką zostało przerwane (odłączony kabel lub wyłączona zgrzewarka). "
      "Odebrano zgrzewów: %1; tabela jest niekompletna. Sprawdź kabel i połącz się ponownie.",
      "The connection to the welder was lost (cable unplugged or welder switched off). %1 "
      "records were received; the table is incomplete. Check the cable and connect again."}},
    {Id::LinkLostLines,
     {"Połączenie ze zgrzewarką zostało przerwane (odłączony kabel lub wyłączona zgrzewarka). "
      "Odebrano linii: %1; tekst jest niekompletny. Sprawdź kabel i połącz się ponownie.",
      "The connection to the welder was lost (cable unplugged or welder switched off). %1 "
      "lines were received; the text is incomplete. Check the cable and connect again."}},
    {Id::LinkLost,
     {"Połączenie ze zgrzewarką zostało przerwane (odłączony kabel lub wyłączona zgrzewarka). "
      "Sprawdź kabel i połącz się ponownie.",
      "The connection to the welder was lost (cable unplugged or welder switched off). Check "
      "the cable and connect again."}},
    {Id::IncompleteData, {"Dane niekompletne", "Incomplete data"}},
    {Id::PortErrorPrefix, {"Błąd portu szeregowego: ", "Serial port error: "}},
    {Id::PortNotOpen, {"port nie jest otwarty", "the port is not open"}},
    {Id::PortOpen, {"nie można otworzyć portu %1", "cannot open %1"}},
    {Id::PortWrite, {"nie można wysłać danych do portu %1", "cannot send data to %1"}},
    {Id::PortRead, {"nie można odczytać danych z portu %1", "cannot read data from %1"}},
    {Id::PortClose, {"nie można zamknąć portu %1", "cannot close %1"}},
    {Id::PortSetup, {"nie można ustawić parametrów portu %1", "cannot set up %1"}},
    {Id::PortQuery,
     {"nie można sprawdzić danych odebranych przez port %1", "cannot check %1 for received data"}},
    {Id::PortOther, {"błąd portu %1", "failure of %1"}},
    {Id::ReasonNoSuchPort, {"port nie istnieje", "the port does not exist"}},
    {Id::ReasonPermission, {"brak uprawnień", "permission denied"}},
    {Id::ReasonBusy,
     {"port jest używany przez inny program", "the port is used by another program"}},
    {Id::ReasonIo, {"błąd wejścia/wyjścia", "input/output error"}},
    {Id::ReasonNoDevice, {"urządzenie nie jest dostępne", "the device is not present"}},
    {Id::ReasonNotSerial,
     {"urządzenie nie jest portem szeregowym", "the device is not a serial port"}},
    {Id::ReasonSettings, {"port nie przyjmuje ustawień", "the port does not take the settings"}},
    {Id::ReasonTimeOut, {"przekroczony czas oczekiwania", "time-out"}},
    {Id::ReasonOther, {"błąd systemowy", "system error"}},
    {Id::PortErrorNumbers, {" (kod %1, errno %2).", " (code %1, errno %2)."}},
    // Ports the search could not open.
    {Id::PortPermissionDenied,
     {": brak uprawnień. Dodaj swojego użytkownika do grupy 'dialout' i zaloguj się ponownie.",
      ": permission denied. Add your user to the 'dialout' group and log in again."}},
    {Id::PortInUse, {" jest używany przez inny program.", " is used by another program."}},
    // fusion archive
    {Id::ArchiveMenu, {"Archiwum...", "Archive..."}},
    {Id::ArchiveTitle, {"Archiwum pobrań", "Download archive"}},
    {Id::ArchiveNotStored,
     {"Nie można zapisać pobranych danych w archiwum. Pobieranie działa dalej; dane są w oknie i "
      "można je zapisać do pliku. Przyczyna: ",
      "The download could not be stored in the archive. Downloading goes on; the data is in the "
      "window and can be saved to a file. Reason: "}},
    {Id::ArchiveSetAside1,
     {"Plik archiwum był uszkodzony; odłożono go jako ",
      "The archive file was damaged; it was set aside as "}},
    {Id::ArchiveSetAside2, {" i założono nowe archiwum.", " and a new archive was started."}},
    {Id::ArchiveOff,
     {"Archiwum jest wyłączone (TAVELIN_ARCHIVE=off).",
      "The archive is off (TAVELIN_ARCHIVE=off)."}},
    {Id::ArchiveCannotOpen, {"Nie można otworzyć archiwum: ", "The archive cannot be opened: "}},
    {Id::ArchiveTabDownloads, {"Pobrania", "Downloads"}},
    {Id::ArchiveTabFusions, {"Zgrzewy", "Fusions"}},
    {Id::ArchiveTabStats, {"Statystyka", "Statistics"}},
    {Id::ArchiveColId, {"Nr", "ID"}},
    {Id::ArchiveColStarted, {"Początek", "Started"}},
    {Id::ArchiveColKind, {"Rodzaj", "Kind"}},
    {Id::ArchiveColRecords, {"Odebrane/zapowiedziane", "Received/announced"}},
    {Id::ArchiveColEnded, {"Zakończenie", "Ended"}},
    {Id::ArchiveColNote, {"Notatka", "Note"}},
    {Id::ArchiveColDownloads, {"Pobrania", "Downloads"}},
    {Id::ArchiveOpen, {"Otwórz", "Open"}},
    {Id::ArchiveRefresh, {"Odśwież", "Refresh"}},
    {Id::ArchiveVerify, {"Sprawdź raport...", "Verify report..."}},
    {Id::ArchiveSite, {"Lokalizacja:", "Site ID:"}},
    {Id::ArchiveFrom, {"Od (RRRR-MM-DD):", "From (YYYY-MM-DD):"}},
    {Id::ArchiveTo, {"Do (RRRR-MM-DD):", "To (YYYY-MM-DD):"}},
    {Id::ArchiveOperator, {"Operator:", "Operator:"}},
    {Id::ArchiveEvaluation, {"Ocena:", "Evaluation:"}},
    {Id::ArchiveSearch, {"Szukaj", "Search"}},
    {Id::ArchiveOpenInTable, {"Otwórz w tabeli", "Open in table"}},
    {Id::ArchiveFound, {"Znalezione zgrzewy: ", "Fusions found: "}},
    {Id::ArchiveBy, {"Grupuj według:", "Group by:"}},
    {Id::ArchiveBySite, {"lokalizacji", "site"}},
    {Id::ArchiveByOperator, {"operatora", "operator"}},
    {Id::ArchiveByMonth, {"miesiąca", "month"}},
    {Id::ArchiveStatFusions, {"Zgrzewy", "Fusions"}},
    {Id::ArchiveStatShare, {"Zaakceptowane", "Accepted"}},
    {Id::ArchiveStatShort, {"Czas poniżej zadanego", "Time below set"}},
    {Id::ArchiveTotal, {"Razem", "Total"}},
    {Id::ArchiveBadDate,
     {"Nieprawidłowa data (RRRR-MM-DD albo RRRR.MM.DD): ",
      "Not a date (YYYY-MM-DD or YYYY.MM.DD): "}},
    // Desktop: recent files, editing mode.
    {Id::RecentFileMissing1, {"Plik: '", "The file '"}},
    {Id::RecentFileMissing2,
     {"' nie istnieje. Usunięto go z listy ostatnich plików.",
      "' does not exist any more. It has been removed from the recent files."}},
    {Id::EditingStatus, {"Edycja", "Editing"}},
    // Printed pages and PDF export.
    {Id::PageOfPages, {"Strona %1 z %2", "Page %1 of %2"}},
    {Id::SentToPrinter, {"Wysłano do %1: stron %2", "Sent to %1: %2 pages"}},
    {Id::ExportPdfFilter, {"Dokument PDF (*.pdf)|*.pdf", "PDF document (*.pdf)|*.pdf"}},
    {Id::PreviewOffer,
     {"Pokazać zamiast tego podgląd wydruku w programie?",
      "Show the program's own print preview instead?"}},
    {Id::PrintFailed, {"Błąd! Nie można wydrukować danych.", "Error! The data cannot be printed."}},
    {Id::PdfCreator, {"Tavelin 3.2", "Tavelin 3.2"}},
    // The company server
    {Id::CompanyServer, {"Serwer firmowy:", "Company server:"}},
    {Id::CompanySave, {"Zapisz", "Save"}},
    {Id::CompanyNone,
     {"Brak serwera firmowego: pobrania zostają tylko w archiwum tego komputera.",
      "No company server: downloads stay in this PC's archive only."}},
    {Id::CompanyBadAddress, {"Nieprawidłowy adres serwera: ", "Invalid server address: "}},
    {Id::CompanyWaiting, {"Pobrania czekające na wysłanie: ", "Downloads waiting to be sent: "}},
    {Id::CompanyLastSent, {"; ostatnie pełne wysłanie: ", "; last complete sending: "}},
    {Id::CompanyNeverSent, {"jeszcze nie było", "none yet"}},
    {Id::CompanySending, {" (wysyłanie...)", " (sending...)"}},
    {Id::CompanyFailed, {"; ostatnia próba nieudana: ", "; the last attempt failed: "}},
    // Spreadsheet report and web portal
    {Id::XlsxSheetReport, {"Raport", "Report"}},
    {Id::XlsxSheetTotals, {"Podsumowanie", "Totals"}},
    {Id::XlsxCompany, {"Firma", "Company"}},
    {Id::XlsxWelderType, {"Zgrzewarka", "Welder"}},
    {Id::XlsxDownloadTime, {"Data pobrania", "Download time"}},
    {Id::XlsxPeriodFrom, {"Okres od", "Period from"}},
    {Id::XlsxPeriodTo, {"Okres do", "Period to"}},
    {Id::XlsxMarkHeading, {"Zgrzew wadliwy", "Failed fusion"}},
    {Id::XlsxMarkNotAccepted, {"✗ niezaakceptowany", "✗ not accepted"}},
    {Id::XlsxMarkError, {"✗ błąd nr ", "✗ error no. "}},
    {Id::XlsxTotalsBySite, {"Podsumowanie według lokalizacji", "Totals per site"}},
    {Id::XlsxTotalsByOperator, {"Podsumowanie według operatora", "Totals per operator"}},
    {Id::XlsxFusions, {"Zgrzewy", "Fusions"}},
    {Id::XlsxAccepted, {"Zaakceptowane", "Accepted"}},
    {Id::XlsxNotAccepted, {"Niezaakceptowane", "Not accepted"}},
    {Id::XlsxWithErrors, {"Z błędem", "With errors"}},
    {Id::XlsxTotal, {"Razem", "Total"}},
    {Id::PortalTitle, {"Portal archiwum zgrzewów", "Fusion archive portal"}},
    {Id::PortalSignIn, {"Logowanie", "Sign in"}},
    {Id::PortalUser, {"Użytkownik", "User"}},
    {Id::PortalPassword, {"Hasło", "Password"}},
    {Id::PortalSignInButton, {"Zaloguj", "Sign in"}},
    {Id::PortalSignOut, {"Wyloguj", "Sign out"}},
    {Id::PortalSignInFailed,
     {"Błędna nazwa użytkownika lub hasło.", "Wrong user name or password."}},
    {Id::PortalThrottled,
     {"Zbyt wiele nieudanych prób. Spróbuj ponownie za sekund: ",
      "Too many failed attempts. Try again in seconds: "}},
    {Id::PortalBadForm,
     {"Formularz wygasł lub jest nieprawidłowy. Odśwież stronę i spróbuj ponownie.",
      "The form has expired or is not valid. Reload the page and try again."}},
    {Id::PortalNotFound, {"Nie znaleziono.", "Not found."}},
    {Id::PortalForbidden, {"Brak dostępu.", "Access denied."}},
    {Id::PortalStart, {"Start", "Start"}},
    {Id::PortalDownloads, {"Pobrania", "Downloads"}},
    {Id::PortalFusions, {"Zgrzewy", "Fusions"}},
    {Id::PortalStatistics, {"Statystyki", "Statistics"}},
    {Id::PortalVerify, {"Weryfikacja raportu", "Verify a report"}},
    {Id::PortalChain, {"Sprawdzenie łańcucha", "Chain check"}},
    {Id::PortalLanguage, {"English", "Polski"}},
    {Id::PortalSignedInAs, {"Zalogowany: ", "Signed in: "}},
    {Id::PortalLatestDownloads, {"Ostatnie pobrania", "Latest downloads"}},
    {Id::PortalFailedWeek,
     {"Zgrzewy wadliwe z ostatnich 7 dni", "Failed fusions of the last 7 days"}},
    {Id::PortalPcs, {"Komputery i ich łańcuchy", "PCs and their chains"}},
    {Id::PortalNone, {"Brak.", "None."}},
    {Id::PortalPc, {"Komputer", "PC"}},
    {Id::PortalWelder, {"Zgrzewarka", "Welder"}},
    {Id::PortalKind, {"Rodzaj", "Kind"}},
    {Id::PortalEnd, {"Zakończenie", "End"}},
    {Id::PortalStarted, {"Rozpoczęte", "Started"}},
    {Id::PortalRecords, {"Rekordy", "Records"}},
    {Id::PortalEntries, {"Wpisy", "Entries"}},
    {Id::PortalLastSent, {"Ostatnio wysłane", "Last sent"}},
    {Id::PortalChainState, {"Łańcuch", "Chain"}},
    {Id::PortalChainIntact, {"nienaruszony", "intact"}},
    {Id::PortalChainBroken, {"NARUSZONY", "BROKEN"}},
    {Id::PortalSite, {"Lokalizacja", "Site"}},
    {Id::PortalFrom, {"Od", "From"}},
    {Id::PortalTo, {"Do", "To"}},
    {Id::PortalOperator, {"Operator", "Operator"}},
    {Id::PortalEvaluation, {"Ocena", "Evaluation"}},
    {Id::PortalAll, {"wszystkie", "all"}},
    {Id::PortalAccepted, {"zaakceptowane (+)", "accepted (+)"}},
    {Id::PortalFailed, {"wadliwe (-, 1, 2, 3)", "failed (-, 1, 2, 3)"}},
    {Id::PortalSearch, {"Szukaj", "Search"}},
    {Id::PortalPrevious, {"« Poprzednia", "« Previous"}},
    {Id::PortalNext, {"Następna »", "Next »"}},
    {Id::PortalShown, {"Pokazane: ", "Shown: "}},
    {Id::PortalOf, {" z ", " of "}},
    {Id::PortalFailedMark, {"✗ wadliwy", "✗ failed"}},
    {Id::PortalSiteReport, {"Raport lokalizacji", "Site report"}},
    {Id::PortalSiteFusions, {"Zgrzewy lokalizacji", "Fusions of the site"}},
    {Id::PortalStatsPerWeekSite,
     {"Zgrzewy na tydzień według lokalizacji", "Fusions per week by site"}},
    {Id::PortalStatsPerWeekOperator,
     {"Zgrzewy na tydzień według operatora", "Fusions per week by operator"}},
    {Id::PortalStatsShare, {"Udział zaakceptowanych", "Share accepted"}},
    {Id::PortalStatsShortTime,
     {"Zgrzewy z czasem zgrzewania krótszym od zadanego",
      "Fusions with the achieved fusion time below the set time"}},
    {Id::PortalStatsTemperature,
     {"Temperatura otoczenia (min., średnia, maks.)", "Ambient temperature (min., mean, max.)"}},
    {Id::PortalStatsTable, {"Podsumowanie", "Summary"}},
    {Id::PortalOther, {"pozostałe", "others"}},
    {Id::PortalVerifyUpload, {"Plik raportu (HTML lub tekst)", "Report file (HTML or text)"}},
    {Id::PortalVerifyButton, {"Sprawdź", "Verify"}},
    {Id::PortalVerifyMatches,
     {"Raport zgodny z archiwum. Wierszy: ", "The report matches the archive. Rows: "}},
    {Id::PortalVerifyDiffers,
     {"Raport NIEZGODNY z archiwum. Wiersze różne lub nieznane: ",
      "The report does NOT match the archive. Rows differing or unknown: "}},
    {Id::PortalVerifyRow, {"Wiersz", "Row"}},
    {Id::PortalVerifyColumns, {"Kolumny", "Columns"}},
    {Id::PortalVerifyArchived, {"W archiwum", "Archived"}},
    {Id::PortalVerifyReport, {"W raporcie", "In the report"}},
    {Id::PortalVerifyUnknown, {"brak takiego zgrzewu w archiwum", "no such fusion in the archive"}},
    {Id::PortalVerifyPublicNote,
     {"Zaloguj się, aby zobaczyć wartości z archiwum.", "Sign in to see the archived values."}},
    {Id::PortalNotAReport,
     {"Plik nie jest raportem zgrzewania.", "The file is not a fusion report."}},
    {Id::PortalTooLarge, {"Plik jest za duży.", "The file is too large."}},
    {Id::PortalChainRun, {"Sprawdź archiwum", "Check the archive"}},
    {Id::PortalChainOk, {"Archiwum nienaruszone. Wpisy: ", "Archive intact. Entries: "}},
    {Id::PortalChainProblems, {"Archiwum NARUSZONE. Problemy: ", "Archive NOT intact. Problems: "}},
    {Id::PortalPcs2, {", komputery: ", ", PCs: "}},
    {Id::PortalProblem, {"Problem", "Problem"}},
    {Id::PortalArchiveError, {"Błąd archiwum: ", "Archive error: "}},
    {Id::PortalTotals, {"Razem", "Total"}},
    {Id::PortalKindTable, {"tabela", "table"}},
    {Id::PortalKindPeriod, {"okres", "period"}},
    {Id::PortalKindText, {"tekst", "text"}},
    {Id::PortalKindMemory, {"cała pamięć", "whole memory"}},
    {Id::PortalEndComplete, {"pełne", "complete"}},
    {Id::PortalEndCountMismatch, {"niezgodna liczba rekordów", "count mismatch"}},
    {Id::PortalEndNoData, {"brak danych", "no data"}},
    {Id::PortalEndSilent, {"brak odpowiedzi", "silent"}},
    {Id::PortalEndCancelled, {"anulowane", "cancelled"}},
    {Id::PortalEndLinkLost, {"utracone połączenie", "link lost"}},
    {Id::PortalEndInterrupted, {"przerwane", "interrupted"}},
    // The company server: roles, TLS, chain conflicts.
    {Id::ServerConflictDiverged,
     {"Serwer firmowy ma inne pobranie na miejscu %1 łańcucha tego komputera: to archiwum "
      "odtworzono ze starszej kopii albo skopiowano z innego komputera. Jego pobrania od tego "
      "miejsca zostają tutaj i czekają. 'tavelin-cli archive reattach' dołącza je za pobraniami "
      "tego komputera na serwerze; 'tavelin-cli archive new-pc' wysyła je jako nowy komputer.",
      "The company server holds another download at place %1 of this PC's chain: this archive was "
      "restored from an older copy or copied from another PC. Its downloads from there on stay "
      "here, waiting. 'tavelin-cli archive reattach' puts them after this PC's downloads on the "
      "server; 'tavelin-cli archive new-pc' sends them as a new PC."}},
    {Id::ServerConflictBehind,
     {"Serwer firmowy ma łańcuch tego komputera do miejsca %1, dalej niż to archiwum: odtworzono "
      "je ze starszej kopii. 'tavelin-cli archive reattach' kopiuje tu późniejsze pobrania; do "
      "tego czasu nowego pobrania nie da się wysłać.",
      "The company server holds this PC's chain up to place %1, further than this archive: it was "
      "restored from an older copy. 'tavelin-cli archive reattach' copies the later downloads "
      "here; until then a new download cannot be sent."}},
    {Id::ServerConflictOtherPc,
     {"Na serwerze firmowym łańcuch tego archiwum należy do komputera %1: archiwum skopiowano z "
      "tamtego komputera. Jego pobrania zostają tutaj i czekają; 'tavelin-cli archive new-pc' "
      "wysyła je jako pobrania tego komputera.",
      "On the company server this archive's chain belongs to PC %1: the archive was copied from "
      "that PC. Its downloads stay here, waiting; 'tavelin-cli archive new-pc' sends them as this "
      "PC's own."}},
    {Id::ServerConflictUnbound,
     {"Serwer firmowy ma łańcuch tego archiwum z czasów, gdy komputery nie miały własnych ról; "
      "administrator przydziela go temu komputerowi: 'tavelin-cli server add-pc NAZWA --pc-id %1'. "
      "Do tego czasu pobrania czekają.",
      "The company server holds this archive's chain from before each PC had a role of its own; "
      "the administrator gives it to this PC: 'tavelin-cli server add-pc NAME --pc-id %1'. The "
      "downloads wait until then."}},
    {Id::ServerConflictNotAPc,
     {"Rola %1 w adresie serwera nie jest komputerem archiwum firmowego: administrator dodaje ten "
      "komputer poleceniem 'tavelin-cli server add-pc NAZWA', a adres komputera podaje tę rolę. Do "
      "tego czasu pobrania czekają.",
      "The role %1 in the server address is not a PC of the company archive: the administrator "
      "adds this PC with 'tavelin-cli server add-pc NAME', and this PC's address names that role. "
      "The downloads wait until then."}},
    {Id::ServerWeakTls,
     {"Ostrzeżenie: połączenie z serwerem firmowym nie jest sprawdzane przez TLS (sslmode=%1 w "
      "adresie).",
      "Warning: the connection to the company server is not verified by TLS (sslmode=%1 in the "
      "address)."}},
    {Id::ServerInitDone,
     {"Archiwum firmowe na %1 gotowe: wersja schematu %2 (wcześniej: %3). Komputery należą do %4, "
      "czytelnicy do %5; schemat należy do %6.",
      "The company archive on %1 is set up: schema version %2 (before: %3). PCs are members of %4, "
      "readers of %5; %6 owns the schema."}},
    {Id::ServerInitDerived,
     {"Zgrzewy wyprowadzono na nowo z bajtów pobrań: %1.",
      "Fusions derived again from the bytes of downloads: %1."}},
    {Id::ServerPcAdded,
     {"Dodano komputer %1: adres serwera na tym komputerze podaje rolę %1 (np. "
      "postgresql://%1@serwer/baza).",
      "PC %1 added: the server address on that PC names the role %1 (e.g. "
      "postgresql://%1@server/database)."}},
    {Id::ServerReaderAdded,
     {"Dodano czytelnika %1 (tylko odczyt).", "Reader %1 added (SELECT only)."}},
    {Id::ServerPasswordShown,
     {"Hasło %1 (pokazane tylko ten raz; zapisz je w ~/.pgpass tamtego komputera): ",
      "Password of %1 (shown this once; keep it in ~/.pgpass of that PC): "}},
    {Id::ServerPasswordPrompt, {"Hasło dla %1: ", "Password for %1: "}},
    {Id::ServerNoPassword,
     {"brak hasła na standardowym wejściu (albo --generate-password)",
      "no password on standard input (or --generate-password)"}},
    {Id::ServerCommandArgs,
     {"server wymaga polecenia: init, add-pc NAZWA, add-reader NAZWA albo pcs",
      "server needs a command: init, add-pc NAME, add-reader NAME or pcs"}},
    {Id::ServerNeedsAddress,
     {"brak adresu serwera: --server URI albo TAVELIN_SERVER",
      "no server address: --server URI or TAVELIN_SERVER"}},
    {Id::ServerBadRoleName,
     {"nazwa roli to od 1 do 63 liter, cyfr, '_', '-' lub '.': ",
      "a role's name is 1 to 63 letters, digits, '_', '-' or '.': "}},
    {Id::ServerNoPc, {"(bez komputera)", "(no PC)"}},
    {Id::ArchiveReattached,
     {"Dołączono do łańcucha tego komputera na serwerze firmowym: pobrania skopiowane z serwera: "
      "%1, pobrania tego archiwum dołączone za nimi: %2.",
      "Re-attached to this PC's chain on the company server: %1 downloads copied from the server, "
      "%2 downloads of this archive linked after them."}},
    {Id::ArchiveReattachNothing,
     {"Nie ma czego dołączać: serwer firmowy nie ma z łańcucha tego komputera nic, czego brak w "
      "tym archiwum.",
      "Nothing to re-attach: the company server holds nothing of this PC's chain that this archive "
      "lacks."}},
    {Id::ArchiveNewPcDone,
     {"To archiwum jest teraz nowym komputerem (id %1): jego łańcuch zaczyna pobrań: %2. "
      "Poprzednie id: %3.",
      "This archive is now a new PC (id %1): %2 downloads start its chain. Its id was %3."}},
    {Id::ArchiveNeedsServer,
     {"reattach i new-pc wymagają serwera firmowego: --server URI albo TAVELIN_SERVER",
      "reattach and new-pc need the company server: --server URI or TAVELIN_SERVER"}},
    // Verify: the grouped result
    {Id::VerifyMatches,
     {"Raport zgodny z archiwum: wierszy %1.", "The report matches the archive: %1 rows."}},
    {Id::VerifyDiffers,
     {"Raport niezgodny z archiwum (wierszy w raporcie: %1).",
      "The report does not match the archive (%1 rows in the report)."}},
    {Id::VerifyRowOne, {"wiersz %1", "row %1"}},
    {Id::VerifyRowsMany, {"wiersze %1", "rows %1"}},
    {Id::VerifyChangedTitle, {"Zmienione wartości (%1):", "Values changed (%1):"}},
    {Id::VerifyCellLine,
     {"  %1, %2: w archiwum '%3', w raporcie '%4'", "  %1, %2: archived '%3', report '%4'"}},
    {Id::VerifyCellLineHidden, {"  %1, %2: w raporcie '%3'", "  %1, %2: report '%3'"}},
    {Id::VerifyRenamedTitle,
     {"Lokalizacje pokazane pod inną nazwą (%1):", "Site IDs shown under another name (%1):"}},
    {Id::VerifyRenamedLine, {"  %1 pokazana jako '%2' (%3)", "  %1 shown as '%2' (%3)"}},
    {Id::VerifyRenamedLineHidden,
     {"  inna lokalizacja pokazana jako '%1' (%2)", "  another site ID shown as '%1' (%2)"}},
    {Id::VerifyMovedTitle,
     {"Zgrzewy ze zmienioną datą, godziną lub numerem (%1):",
      "Fusions whose date, time or number was changed (%1):"}},
    {Id::VerifyUnknownTitle,
     {"Wiersze, których nie ma w archiwum (%1):", "Rows not in the archive (%1):"}},
    {Id::VerifyMissingTitle,
     {"Zgrzewy pobrania %1 brakujące w raporcie (%2):",
      "Fusions of the report's download %1 missing from the report (%2):"}},
    {Id::VerifyMissingLine, {"  zgrzew %1: %2", "  record %1: %2"}},
    {Id::VerifyMissingLineHidden, {"  zgrzew %1", "  record %1"}},
    {Id::VerifyNoDownload,
     {"Żadne pobranie w archiwum nie ma godziny pobrania i okresu z nagłówka raportu, więc nie "
      "wiadomo, czy w raporcie brakuje zgrzewów.",
      "No download in the archive has the download time and period of the report's header, so "
      "fusions missing from the report cannot be told."}},
    {Id::VerifyWindowTitle, {"Sprawdzenie raportu", "Report verification"}},
    {Id::VerifySaveText, {"Zapisz jako tekst...", "Save as text..."}},
    {Id::VerifyPrint, {"Drukuj...", "Print..."}},
    {Id::VerifyTextFilter, {"Plik tekstowy (*.txt)|*.txt", "Text file (*.txt)|*.txt"}},
    // The supervisor's table and window.
    {Id::EvaluationTotals,
     {"Zgrzewy: %1 (zaakceptowane: %2, niezaakceptowane: %3, z błędem: %4)",
      "%1 fusions: %2 accepted, %3 not accepted, %4 with errors"}},
    {Id::EvaluationTotalsOne,
     {"Zgrzewy: %1 (zaakceptowane: %2, niezaakceptowane: %3, z błędem: %4)",
      "%1 fusion: %2 accepted, %3 not accepted, %4 with errors"}},
    {Id::FusionNotAccepted, {"Zgrzew niezaakceptowany", "Fusion not accepted"}},
    {Id::FusionWithError, {"Zgrzew z błędem", "Fusion with an error"}},
    {Id::SiteContinued, {" (cd.)", " (cont.)"}},
    {Id::RefusedPorts,
     {"Nie można otworzyć tych portów szeregowych:", "These serial ports cannot be opened:"}},
    {Id::WelderOnPort, {"Zgrzewarka na porcie %1: %2", "Welder on %1: %2"}},
    {Id::RowsToDelete, {"Zaznaczone wiersze: %1", "Rows selected: %1"}},
    {Id::AboutTitle, {"O programie", "About"}},
    {Id::FileMissing, {"Plik nie istnieje.", "The file does not exist."}},
    {Id::FileNoPermission, {"Brak uprawnień do odczytu.", "Permission denied."}},
    {Id::FileIsFolder, {"To jest folder, nie plik.", "It is a folder, not a file."}},
    {Id::FileReadFailed, {"Błąd systemowy (errno %1).", "System error (errno %1)."}},
    // Bounded input, signals, archive files.
    {Id::OverrunRecordsKept,
     {"Pobieranie zatrzymane: zgrzewarka wysłała %1. Odebrane zgrzewy zostają: %2.",
      "Download stopped: the welder sent %1. The records received are kept: %2."}},
    {Id::OverrunLinesKept,
     {"Pobieranie zatrzymane: zgrzewarka wysłała %1. Odebrane linie zostają: %2.",
      "Download stopped: the welder sent %1. The lines received are kept: %2."}},
    {Id::OverrunRecords, {"więcej zgrzewów, niż zapowiedziała", "more records than it announced"}},
    {Id::OverrunLines,
     {"więcej linii, niż mieści jedno pobieranie", "more lines than one download takes"}},
    {Id::OverrunLineLength, {"linię bez końca", "a line without an end"}},
    {Id::OverrunBytes,
     {"więcej danych, niż mieści jedno pobieranie", "more data than one download takes"}},
    {Id::OverrunDuration,
     {"dane dłużej, niż może trwać pobieranie", "data for longer than a download may last"}},
    {Id::DownloadInterrupted, {"Pobieranie przerwane (%1).", "Download interrupted (%1)."}},
    {Id::ArchiveMissing,
     {"Nie ma jeszcze archiwum %1; powstaje przy zapisie pierwszego pobrania.",
      "There is no archive at %1 yet; it is made when the first download is stored."}},
    {Id::ArchiveForeign,
     {"Plik %1 nie jest archiwum programu Tavelin; pozostawiono go bez zmian.",
      "%1 is not a Tavelin archive; the file was left as it is."}},
    {Id::ArchiveDamaged,
     {"Archiwum %1 jest uszkodzone; pozostawiono je bez zmian.",
      "The archive %1 is damaged; it was left as it is."}},
    {Id::ArchiveOlder,
     {"Archiwum %1 zapisała starsza wersja programu; zostanie uaktualnione przy zapisie "
      "następnego pobrania.",
      "The archive %1 was written by an older version of the program; it is brought up to date "
      "when the next download is stored."}},
    {Id::ArchiveBusy,
     {"Archiwum jest używane przez inny program. Pobranie zachowano i zostanie zapisane w "
      "archiwum, gdy tylko będzie wolne.",
      "The archive is in use by another program. The download is kept and will be stored as "
      "soon as the archive is free."}},
    {Id::ArchiveKeptInFile,
     {"Archiwum jest nadal zajęte; pobranie zachowano w pliku %1 i zapisze je następne "
      "pobieranie.",
      "The archive is still in use; the download was kept in %1 and the next download stores "
      "it."}},
    // ------------------------------------------------ web portal: the grouped verify result
    {Id::PortalVerifyColumn, {"Kolumna", "Column"}},
    {Id::PortalVerifyDownloads, {"Pobrania", "Downloads"}},
    {Id::PortalVerifyShownAs, {"W raporcie jako", "Shown in the report as"}},
    {Id::PortalVerifyRows, {"Wiersze", "Rows"}},
    {Id::PortalVerifyRecord, {"Zgrzew w pobraniu", "Record in the download"}},
    {Id::PortalVerifyScopeNote,
     {"Wartości z archiwum są pokazywane tylko, gdy wszystkie dotyczą Twoich lokalizacji.",
      "Archived values are shown only when all of them belong to your sites."}},
    // archive window: company view
    {Id::ArchiveKindTable, {"tabela", "table"}},
    {Id::ArchiveKindPeriod, {"okres", "period"}},
    {Id::ArchiveKindText, {"tekst", "text"}},
    {Id::ArchiveKindMemory, {"pamięć", "memory"}},
    {Id::ArchiveEndComplete, {"kompletne", "complete"}},
    {Id::ArchiveEndCountMismatch, {"inna liczba rekordów", "count-mismatch"}},
    {Id::ArchiveEndNoData, {"brak danych", "no-data"}},
    {Id::ArchiveEndSilent, {"zgrzewarka ucichła", "silent"}},
    {Id::ArchiveEndCancelled, {"anulowane", "cancelled"}},
    {Id::ArchiveEndLinkLost, {"utracone połączenie", "link-lost"}},
    {Id::ArchiveEndInterrupted, {"przerwane", "interrupted"}},
    {Id::ArchiveHeadSite, {"Lokalizacja", "Site"}},
    {Id::ArchiveHeadOperator, {"Operator", "Operator"}},
    {Id::ArchiveHeadMonth, {"Miesiąc", "Month"}},
    {Id::ArchiveStatsFilters, {"Filtry z zakładki Zgrzewy: ", "Filters of the Fusions tab: "}},
    {Id::ArchiveStatsNoFilter,
     {"Bez filtrów: wszystkie zgrzewy archiwum", "No filters: every fusion in the archive"}},
    {Id::ArchiveSource, {"Źródło:", "Source:"}},
    {Id::ArchiveSourceLocal, {"Ten komputer", "This PC"}},
    {Id::ArchiveSourceServer, {"Serwer firmy (wszystkie komputery)", "Company server (all PCs)"}},
    {Id::ArchiveColPc, {"Komputer", "PC"}},
    {Id::ArchiveColWelder, {"Zgrzewarka", "Welder"}},
    {Id::ArchiveFilterPc, {"Komputer:", "PC:"}},
    {Id::ArchiveFilterWelder, {"Zgrzewarka:", "Welder:"}},
    {Id::ArchiveAllPcs, {"(wszystkie)", "(all)"}},
    {Id::ArchiveAllWelders, {"(wszystkie zgrzewarki)", "(all welders)"}},
    {Id::ArchiveAcrossWelders,
     {"Sumuj lokalizacje wszystkich zgrzewarek", "Add up sites across welders"}},
    {Id::ArchiveServerUnreachable,
     {"Nie można połączyć się z serwerem firmy; pokazano archiwum tego komputera. Przyczyna: ",
      "The company server cannot be reached; showing this PC's archive. Reason: "}},
    {Id::ArchiveServerShown, {"Archiwum serwera firmy: ", "The company server's archive: "}},
    {Id::VerifyUsedLocal,
     {"Sprawdzono w archiwum tego komputera: ", "Checked against this PC's archive: "}},
    {Id::VerifyUsedServer,
     {"Sprawdzono w archiwum serwera firmy: ", "Checked against the company server's archive: "}},
    {Id::VerifyUsedLocalNoServer,
     {"Serwer firmy jest nieosiągalny, sprawdzono w archiwum tego komputera. Przyczyna: ",
      "The company server cannot be reached; checked against this PC's archive. Reason: "}},
    {Id::ServerCauseRefused,
     {"serwer nie przyjmuje połączeń (czy działa i czy adres oraz port są właściwe?)",
      "the server refuses connections (is it running, and are the address and port right?)"}},
    {Id::ServerCauseUnknownHost,
     {"nazwa serwera jest nieznana (sprawdź adres i połączenie z siecią)",
      "the server's name is not known (check the address and the network connection)"}},
    {Id::ServerCauseTimedOut,
     {"serwer nie odpowiedział w wyznaczonym czasie (sieć lub zapora sieciowa)",
      "the server did not answer in time (the network or a firewall)"}},
    {Id::ServerCauseNoRoute,
     {"sieć nie prowadzi do serwera (sprawdź połączenie z siecią)",
      "the network has no way to the server (check the network connection)"}},
    {Id::ServerCauseLost,
     {"połączenie z serwerem zostało przerwane", "the connection to the server was lost"}},
    {Id::ServerCauseTls,
     {"nie można potwierdzić certyfikatu TLS serwera (sprawdź certyfikat urzędu i nazwę serwera "
      "w adresie)",
      "the server's TLS certificate cannot be verified (check the CA certificate and the "
      "server's name in the address)"}},
    {Id::ServerCauseLogin,
     {"serwer odrzucił nazwę użytkownika lub hasło",
      "the server refused the user name or password"}},
    {Id::ServerCauseNotAllowed,
     {"reguły dostępu serwera nie wpuszczają tego komputera",
      "the server's access rules do not let this PC in"}},
    {Id::ServerCauseNoDatabase,
     {"baza archiwum podana w adresie nie istnieje na serwerze",
      "the archive database named in the address does not exist on the server"}},

    // New records, the erase guard and the spreadsheet export.
    {Id::ExportXlsxFilter, {"Arkusz kalkulacyjny (*.xlsx)|*.xlsx", "Spreadsheet (*.xlsx)|*.xlsx"}},
    {Id::NewRecordsNoArchive,
     {"Archiwum nie zawiera pobrań z tej zgrzewarki, więc nowe zgrzewy liczone są od dziś.\n"
      "Pobrać zamiast tego wszystkie zgrzewy?",
      "The archive holds no download from this welder, so new records are counted from today.\n"
      "Download all records instead?"}},
    {Id::NewFusionsOne, {"1 nowy zgrzew", "1 new fusion"}},
    {Id::NewFusionsFew, {"%1 nowe zgrzewy", "%1 new fusions"}},
    {Id::NewFusionsMany, {"%1 nowych zgrzewów", "%1 new fusions"}},
    {Id::NewFusionMark, {"nowy zgrzew", "new fusion"}},
    {Id::EraseNotArchived1, {"Archiwum nie zawiera wszystkich ", "The archive does not hold all "}},
    {Id::EraseNotArchived2,
     {" zgrzewów tej zgrzewarki. Pobrać je najpierw?",
      " records of this welder. Download them first?"}},
    {Id::StillSending,
     {"Zgrzewarka jeszcze nadaje; czekam...", "The welder is still sending; waiting..."}},
    {Id::ArchiveKindErase, {"kasowanie", "erase"}},
    {Id::ArchiveEndOverrun, {"przekroczony limit", "overrun"}},
};

// Stops the build when the number of entries differs from kIdCount, so an id added or removed
// without its entry, or an entry without its id, cannot compile.
static_assert(std::size(kEntries) == static_cast<std::size_t>(kIdCount),
              "every text id has exactly one entry");

// The table indexed by id, checked at compile time to be in enum order.
constexpr bool InIdOrder() {
    // Evaluated only at compile time, inside the static_assert. It returns false at the first
    // entry whose id is not its index, so a swapped pair or an entry inserted out of place fails
    // the build.
    for (std::size_t i = 0; i < std::size(kEntries); ++i) {
        if (static_cast<std::size_t>(kEntries[i].id) != i) {
            return false;
        }
    }
    return true;
}
// Together with the count check, this makes kEntries[i] the entry of id i. A new text therefore
// needs its enumerator and its entry at the same position; anywhere else the build stops here.
static_assert(InIdOrder(), "text entries are listed in the order of their ids");

// One hint shared by Label2 and ComboBox1, so both controls show the same words.
constexpr std::string_view kCompanyHintPl =
    "Nazwa firmy która pojawi się w nagłówku raportu zgrzewania";
constexpr std::string_view kCompanyHintEn = "The company name to appear on the fusion report";

using R = ControlRole;

// Entries with role Hint or Caption carry their own Polish and English text. CaptionHint entries
// carry none; their last field names a control that has a Hint entry in this table (SpeedButton7,
// SBPobierzOkres, SBPobierzCalosc, SBKasuj, SpeedButton8, SBPobierzNowe). A name can appear more
// than once with different roles: Label2 has both a hint and a caption here.
constexpr ControlText kControlTexts[] = {
    // Hints.
    {"SpeedButton1", R::Hint, "Wyczyść ekran", "Clear screen", {}},
    {"SpeedButton2", R::Hint, "Otwórz plik raportu", "Open fusion report file", {}},
    {"SpeedButton3", R::Hint, "Zapisz plik raportu", "Save fusion report file", {}},
    {"PrintSetup1", R::Hint, "Ustawienia drukarki", "Printer settings", {}},
    {"SpeedButton5", R::Hint, "Drukj raport", "Print fusion report", {}},
    {"SpeedButton17", R::Hint, "Kopiuj", "Copy", {}},
    {"SpeedButton10", R::Hint, "Wklej", "Paste", {}},
    {"SpeedButton19", R::Hint, "Znajdź dowolny tekst", "Find text", {}},
    {"SpeedButton18", R::Hint, "Zamień dowolny tekst", "Replace text", {}},
    {"SpeedButton15",
     R::Hint,
     "Podglądnij raport zgrzewania w domyślnej przeglądarce internetowej",
     "Preview fusion report in default browser",
     {}},
    {"SpeedButton16", R::Hint, "Zmień nazwę lokalizacji", "Replace construction site ID", {}},
    {"SpeedButton20", R::Hint, "Usuń zaznaczone zgrzewy", "Delete selected fusion data", {}},
    {"SpeedButton21",
     R::Hint,
     "Przejście do trybu ręcznej edycji tabeli",
     "Toggle manual table editing mode",
     {}},
    {"SpeedButton8", R::Hint, "Połącz się ze zgrzewarką", "Connect to the welder", {}},
    {"SpeedButton7",
     R::Hint,
     "Pobierz wszystkie zgrzewy w postaci tekstowej",
     "Get all fusion data as text",
     {}},
    {"SBPobierzOkres",
     R::Hint,
     "Pobierz zawartość pamięci z wybranego okresu do tabeli",
     "Load table with memory entries from a given time period",
     {}},
    {"SBPobierzCalosc",
     R::Hint,
     "Pobierz całą zawartość pamięci do tabeli",
     "Load table with all fusion data",
     {}},
    {"SBKasuj", R::Hint, "Skasuj całą zawartość pamięci", "Clear memory", {}},
    {"Label2", R::Hint, kCompanyHintPl, kCompanyHintEn, {}},
    {"ComboBox1", R::Hint, kCompanyHintPl, kCompanyHintEn, {}},
    {"SpeedButton9",
     R::Hint,
     "Zapisz nazwę firmy jako domyślną dla raportów zgrzewania",
     "Save the company name as default for the fusion report",
     {}},
    {"Edit3",
     R::Hint,
     "Data i czas pobrania danych ze zgrzewarki",
     "Date and time of loading fusion data from the welder",
     {}},
    {"Edit2",
     R::Hint,
     "Okres czasu z którego dane zostały pobrane ze zgrzewarki",
     "Period of time of the data downloaded form the welder",
     {}},

    // Legend panel.
    {"LabelObjZgrz1",
     R::Caption,
     "Objaśnienie kodów oceny zgrzewu:",
     "Fusion evaluation code explanation:",
     {}},
    {"LabelObjZgrz2",
     R::Caption,
     "(+) zgrzew prawidłowy zaakceptowany klawiszem TAK.     (-) brak akceptacji zgrzewu "
     "klawiszem. ",
     "(+) Fusion correct,  accepted by pressing the OK key.     (-) Fusion  not accepted by the "
     "user.",
     {}},
    {"LabelObjZgrz3",
     R::Caption,
     "(1) brak zasilania lub wyłączenie zgrzewarki. (2) brak styku w obwodzie zgrzewania. (3) "
     "przerwanie zgrzewania klawiszem STOP.",
     "(1) No power supply  or device turned off. (2) Output  circuit broken (no fitting). (3) "
     "Fusion  interruped with the STOP key.",
     {}},

    // Menus.
    {"Plik1", R::Caption, "Plik", "File", {}},
    {"N01", R::Caption, "Wyczyść ekran", "Clear screen", {}},
    {"N13", R::Caption, "Otwórz", "Open", {}},
    {"N23", R::Caption, "Zapisz jako...", "Save As...", {}},
    {"N32", R::Caption, "Drukuj...", "Print...", {}},
    {"N41", R::Caption, "Opcje drukarki...", "Setup printer...", {}},
    {"Podgldraportuzgrzewania1",
     R::Caption,
     "Podgląd raportu zgrzewania",
     "Preview fusion report",
     {}},
    {"N51", R::Caption, "Wyjście", "Exit", {}},
    {"Edycja1", R::Caption, "Edycja", "Edit", {}},
    {"Kopiuj1", R::Caption, "Kopiuj", "Copy", {}},
    {"Wklej1", R::Caption, "Wklej", "Paste", {}},
    {"Znajd1", R::Caption, "Znajdź", "Find", {}},
    {"Zastp1", R::Caption, "Znajdź i zastąp dowolny tekst", "Find and replace", {}},
    {"Zastpnazwlokalizacji1",
     R::Caption,
     "Znajdź i zastąp nazwę lokalizacji zgrzewu",
     "Find and replace construction site ID",
     {}},
    {"Trybrcznejedycjitabeli1",
     R::Caption,
     "Tryb ręcznej edycji tabeli",
     "Toggle manual table editing mode",
     {}},
    {"Usuzaz1", R::Caption, "Usuń zaznaczone zgrzewy", "Delete selected fusion data", {}},
    {"Narzdzia1", R::Caption, "Narzędzia", "Tools", {}},
    {"N11", R::CaptionHint, {}, {}, "SpeedButton7"},
    {"N21", R::CaptionHint, {}, {}, "SBPobierzOkres"},
    {"N31", R::CaptionHint, {}, {}, "SBPobierzCalosc"},
    {"Zmienazwlokalizacji1", R::CaptionHint, {}, {}, "SBKasuj"},
    {"Pobierzcazawartopamiciwpostacitekstowej1",
     R::Caption,
     "Pobierz całą zawartość pamięci w postaci tekstowej",
     "Download welder memory as text",
     {}},
    {"Jzyk1", R::Caption, "Język", "Language", {}},
    // The Polish caption is the same text as the button's Polish hint.
    {"Poczsizezgrzewark1", R::CaptionHint, {}, {}, "SpeedButton8"},
    {"Pomoc1", R::Caption, "Pomoc", "Help", {}},
    {"N12", R::Caption, "Pomoc...", "Help...", {}},
    {"N22", R::Caption, "O Programie", "About", {}},

    // Desktop: the recent files and find next.
    {"OstatniePliki1", R::Caption, "Ostatnie pliki", "Recent files", {}},
    {"Znajdznastepny1", R::Caption, "Znajdź następny", "Find next", {}},
    // PDF export.
    {"EksportujPDF1", R::Caption, "Eksportuj do PDF...", "Export to PDF...", {}},
    // The supervisor's table and window: the company label in the language.
    {"Label2", R::Caption, "  Firma:   ", "  Company:   ", {}},
    // New records and the spreadsheet export.
    {"EksportujXLSX1",
     R::Caption,
     "Eksportuj do arkusza kalkulacyjnego...",
     "Export to spreadsheet...",
     {}},
    {"SBPobierzNowe", R::Hint, "Pobierz nowe zgrzewy", "Download new records", {}},
    {"Pobierznowe1", R::CaptionHint, {}, {}, "SBPobierzNowe"},
};

// Every entry here has identical Polish and English text, so either half gives the same words.
// SpeedButton9 gets its "+" caption here, while its hint is in kControlTexts.
constexpr ControlText kFixedControlTexts[] = {
    {"SpeedButton12", R::Hint, "Interfejs polski", "Interfejs polski", {}},
    {"SpeedButton11", R::Hint, "English interface", "English interface", {}},
    {"Polski1", R::Caption, "Polski", "Polski", {}},
    {"Angielski1", R::Caption, "English", "English", {}},
    {"SpeedButton9", R::Caption, "+", "+", {}},
    {"w1", R::Caption, "Tryb ręcznej edycji tabeli", "Tryb ręcznej edycji tabeli", {}},
    {"Usuzaznaczonezgrzewy1", R::Caption, "Usuń zaznaczone zgrzewy", "Usuń zaznaczone zgrzewy", {}},
    {"Kopiuj2", R::Caption, "Kopiuj", "Kopiuj", {}},
    {"Wklej2", R::Caption, "Wklej", "Wklej", {}},
    {"Znajd2", R::Caption, "Znajdź", "Znajdź", {}},
    {"Znajdizaspdowolnytekst1", R::Caption, "Zastąp dowolny tekst", "Zastąp dowolny tekst", {}},
    {"Zaznaczwszystko1", R::Caption, "Zaznacz wszystko", "Zaznacz wszystko", {}},
};

// The same captions as in kControlTexts, with the letter Alt opens each
// entry with.
constexpr ControlText kMenuMnemonics[] = {
    {"Plik1", R::Caption, "&Plik", "&File", {}},
    {"Edycja1", R::Caption, "&Edycja", "&Edit", {}},
    {"Narzdzia1", R::Caption, "&Narzędzia", "&Tools", {}},
    {"Jzyk1", R::Caption, "&Język", "&Language", {}},
    {"Poczsizezgrzewark1", R::Caption, "Połącz się ze &zgrzewarką", "&Connect to the welder", {}},
    {"Pomoc1", R::Caption, "Pomo&c", "&Help", {}},
};

}  // namespace

// Returns a reference into static storage that stays valid for the whole run. The index is the
// id's numeric value, which is correct only because of the two compile-time checks above.
const Pair& Get(Id id) {
    const auto index = static_cast<std::size_t>(id);
    // An id value at or past the end of the table, such as one made by a cast, gets a
    // default-constructed Pair instead of a read past the array.
    if (index >= std::size(kEntries)) {
        // Built at compile time and shared by every out-of-range call.
        static constexpr Pair kNone{};
        return kNone;
    }
    // The caller picks a half of the Pair; StartVersion, for example, reads .en.
    return kEntries[index].pair;
}

// Chooses the Polish grammatical number from the count's last digits, then puts the count into the
// first %1. A count of 1 gives NewFusionsOne, which has no %1 and is returned as it is. Counts of
// 3, 22 or 104 give NewFusionsFew ("22 nowe zgrzewy"). Counts of 0, 5, 12 to 14, 21, 101 and 112
// give NewFusionsMany ("12 nowych zgrzewów"). The English Few and Many texts are identical, so in
// English only one and more than one differ.
std::string NewFusions(int count, std::uint8_t language) {
    // For a negative count both remainders are negative, so it always falls to NewFusionsMany.
    const int lastTwo = count % 100;
    const int last = count % 10;
    // The exact test for 1 comes first; 21 and 101 end in 1 but are not 1, so they fall through.
    // The Few branch needs both tests: 112 ends in 2, but its last two digits are 12, so it goes
    // to Many.
    const Id id = count == 1                                                 ? Id::NewFusionsOne
                  : last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14) ? Id::NewFusionsFew
                                                                             : Id::NewFusionsMany;
    std::string text(For(id, language));
    // Only the first %1 is replaced. std::to_string gives plain decimal digits, with a leading '-'
    // for a negative count.
    if (const std::size_t at = text.find("%1"); at != std::string::npos) {
        text.replace(at, 2, std::to_string(count));
    }
    return text;
}

// The same text For returns for this id and language, converted from the table's UTF-8 into
// Windows-1250 bytes by cp1250::FromUtf8.
std::string Cp1250(Id id, std::uint8_t language) {
    return cp1250::FromUtf8(For(id, language));
}

namespace {

// Shared by both Fill overloads; Value is std::string_view or std::string, and both append with
// +=. The pattern is read once, left to right, and values are inserted as they are without being
// scanned again, so a value that contains "%2" stays literal.
template <typename Value>
std::string FillFrom(std::string_view pattern, const Value* values, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // A placeholder is '%' followed by a single digit 1 to 9, used as a 1-based index, so "%1"
        // is values[0]. "%0", a '%' at the very end and "%%" are copied; "%%1" gives '%' followed
        // by the first value, and "%12" gives the first value followed by '2'.
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' &&
            pattern[i + 1] <= '9') {
            const auto k = static_cast<std::size_t>(pattern[i + 1] - '1');
            // A placeholder beyond the given values is copied unchanged: Fill("%1 of %2", {"5"})
            // gives "5 of %2".
            if (k < count) {
                out += values[k];
                // Skips the digit, which was consumed together with the '%'.
                ++i;
                continue;
            }
        }
        // Copies byte by byte. UTF-8 lead and continuation bytes never equal '%' or an ASCII
        // digit, so Polish letters pass through untouched.
        out += pattern[i];
    }
    return out;
}

}  // namespace

// The string_views are read only during the call and the result is a new string, so they may refer
// to temporaries of the calling expression.
std::string Fill(std::string_view pattern, std::initializer_list<std::string_view> values) {
    return FillFrom(pattern, values.begin(), values.size());
}

// For a number of values known only at run time; the rules are the same, with %k taking the k-th
// element.
std::string Fill(std::string_view pattern, const std::vector<std::string>& values) {
    return FillFrom(pattern, values.data(), values.size());
}

// Fills a table text with exactly two values. Patterns with %3 or higher, such as VerifyCellLine
// or ServerInitDone, keep those placeholders literally here and need Fill with more values; in a
// pattern with only %1, the second value goes unused.
std::string Filled(Id id, std::uint8_t language, std::string_view first, std::string_view second) {
    return Fill(For(id, language), {first, second});
}

// The span covers a static array, so it stays valid for the whole run. Entries keep the order
// written above, repeated names included.
std::span<const ControlText> ControlTexts() {
    return kControlTexts;
}

std::span<const ControlText> FixedControlTexts() {
    return kFixedControlTexts;
}

// Six menu captions with an ampersand before one letter; Qt takes that letter as the mnemonic and
// does not show the ampersand. Each caption is the same text as in kControlTexts plus the
// ampersand: Pomoc1's "Pomoc"/"Help" becomes "Pomo&c"/"&Help". Poczsizezgrzewark1, whose
// kControlTexts entry names SpeedButton8, turns that hint's "Połącz się ze zgrzewarką" into
// "Połącz się ze &zgrzewarką".
std::span<const ControlText> MenuMnemonics() {
    return kMenuMnemonics;
}

}  // namespace tav::text
