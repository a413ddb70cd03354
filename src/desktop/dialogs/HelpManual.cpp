/*
 * Builds the Polish and the English help manual as HelpManual values, which the help windows pass
 * to MakeManualScrollBox. Each function starts from a default HelpManual, sets the same fields in
 * the same order and returns the value. Nothing is cached, so each call builds every string anew.
 * Texts with words go through FromUtf8, while button object names and key labels stay plain C
 * strings. The two manuals keep parallel lists of equal length: five tools, three operations,
 * seven sections and seventeen keys.
 */
#include "desktop/dialogs/HelpManual.h"

#include "desktop/platform/QtText.h"

namespace tav::help {

// Fields are set in the order of the manual's topics: connecting the welder, starting work, the
// tools, the tables, the table operations, text data, the further sections and the keys.
// EnglishManual follows the same order line for line.
HelpManual PolishManual() {
    // A local value is filled field by field and returned by value, so the caller owns its own
    // copy.
    HelpManual m;
    m.title = FromUtf8("Pomoc programu Tavelin");
    // Heads the two connection paragraphs that follow: the direct cable and the converter.
    m.connectHeading = FromUtf8("Podłączenie zgrzewarki do komputera");
    // Describes the cable going to a built-in COM port; the converter paragraph after it covers
    // computers without such a port, so the two read as alternatives.
    m.connectDirect = FromUtf8(
        "Zgrzewarkę łączy się z komputerem kablem szeregowym RS-232 zakończonym wtykami "
        "9-stykowymi (DB9). Jeżeli komputer ma port szeregowy (COM), podłącz kabel "
        "bezpośrednio do tego portu i do gniazda transmisji danych zgrzewarki.");
    // Ends by saying that the converter's port is used like an ordinary COM port, which fits the
    // start text below, where only the COM port names appear.
    m.connectConverter = FromUtf8(
        "Większość współczesnych komputerów, zwłaszcza laptopów, nie ma portu szeregowego. "
        "Wtedy między kablem RS-232 a portem USB komputera stosuje się konwerter USB-RS232, "
        "który pełni rolę kabla pośredniczącego. Po podłączeniu konwertera w systemie "
        "pojawia się nowy port szeregowy, z którego program korzysta tak samo jak ze "
        "zwykłego portu COM.");
    // Four caption texts: the converter, the cable, and the direct and the converter connection.
    m.converterCaption = FromUtf8("Konwerter USB-RS232");
    m.cableCaption = FromUtf8("Kabel RS-232");
    m.directCaption = FromUtf8("Połączenie bezpośrednie zgrzewarki z komputerem");
    // The two longer captions name the two connection layouts, in the same order as the two
    // paragraphs above: direct first, then through the converter.
    m.viaConverterCaption =
        FromUtf8("Połączenie zgrzewarki z komputerem za pośrednictwem konwertera USB-RS232");
    // A note on using converters without installing a driver and on the dialout group the user
    // must join to open the port; it sends the reader to the README for the rest.
    m.driverNote = FromUtf8(
        "Uwaga! Większość konwerterów USB-RS232 działa w systemie Linux bez instalowania "
        "sterownika. Aby program mógł otworzyć port szeregowy, użytkownik musi należeć do "
        "grupy dialout (po dodaniu do grupy trzeba się wylogować i zalogować ponownie). "
        "Szczegóły znajdziesz w pliku README dołączonym do programu.");
    // Heads the connecting, status and command texts that follow.
    m.startHeading = FromUtf8("Rozpoczęcie pracy");
    // Tells the user to connect the welder and names the connect button and menu command. It
    // states that ports COM1 to COM20 are tried in turn, that a small window shows each port and
    // that closing it stops the search. It ends with a colon because connectedStatus follows as
    // the text it leads into.
    m.startConnect = FromUtf8(
        "Podłącz zgrzewarkę do komputera i włącz ją. Następnie kliknij przycisk „Połącz się "
        "ze zgrzewarką” na pasku narzędzi albo polecenie menu o tej samej nazwie. Program "
        "sprawdza kolejno porty COM1–COM20; w tym czasie widoczne jest okienko z nazwą "
        "sprawdzanego portu, a jego zamknięcie przerywa wyszukiwanie. Po odnalezieniu "
        "zgrzewarki pasek narzędzi zmienia kolor na zielony i pojawia się napis:");
    // Kept apart from startConnect, whose closing colon leads into it, as the exact connected text
    // the reader is told to look for.
    m.connectedStatus = FromUtf8("Zgrzewarka podłączona");
    // Also ends with a colon, leading into the tools list.
    m.startCommands = FromUtf8(
        "Od tej chwili dostępne są polecenia menu Narzędzia i odpowiadające im przyciski:");
    // Each tool holds a button object name, the command's caption and a description that continues
    // the caption as a sentence, hence the description's lower-case start. The fourth entry is the
    // erase command (see eraseIndex). The fifth has nullptr instead of a name, and its description
    // says the command is only in the Tools menu. The first three captions appear again word for
    // word among the keys below.
    m.tools = {
        {"SpeedButton7", FromUtf8("Pobierz wszystkie zgrzewy w postaci tekstowej"),
         FromUtf8("pobiera raport wszystkich zgrzewów w postaci tekstu przygotowanego przez "
                  "zgrzewarkę.")},
        {"SBPobierzOkres", FromUtf8("Pobierz zawartość pamięci z wybranego okresu do tabeli"),
         FromUtf8(
             "po wybraniu daty początkowej i końcowej pobiera do tabeli zgrzewy wykonane w tym "
             "okresie.")},
        {"SBPobierzCalosc", FromUtf8("Pobierz całą zawartość pamięci do tabeli"),
         FromUtf8("pobiera do tabeli wszystkie zgrzewy zapisane w pamięci zgrzewarki.")},
        {"SBKasuj", FromUtf8("Skasuj całą zawartość pamięci"),
         FromUtf8("po potwierdzeniu wymazuje wszystkie zgrzewy z pamięci zgrzewarki.")},
        {nullptr, FromUtf8("Pobierz całą zawartość pamięci w postaci tekstowej"),
         FromUtf8("(tylko w menu Narzędzia) pobiera całą pamięć zgrzewarki jako tekst; pobieranie "
                  "kończy się około 10 sekund po ostatnich danych.")},
    };
    // Counts from zero, so 3 picks the fourth tools entry, SBKasuj, the erase command that
    // eraseWarning speaks of. Inserting or moving tools before it would put another entry at index
    // 3. The English manual uses the same index with the same order.
    m.eraseIndex = 3;
    // Says that erasing cannot be undone and asks for the data to be downloaded and saved first.
    m.eraseWarning = FromUtf8(
        "Uwaga! Wymazanie pamięci jest nieodwracalne – skasowanych zgrzewów nie da się "
        "odzyskać. Przed kasowaniem pobierz dane i zapisz raport w pliku.");
    // Heads the advice and the three-paragraph table text.
    m.tablesHeading = FromUtf8("Tabele");
    // Recommends table downloads over text downloads; the text section further down gives the
    // other side of the same comparison.
    m.tablesAdvice = FromUtf8(
        "Zalecamy pobieranie danych do tabeli, a nie w postaci tekstowej: tabelę można "
        "poprawić, zapisać jako raport HTML, ponownie otworzyć w programie i wydrukować.");
    // Three paragraphs split by \n: the columns in order; the evaluation codes (+), (-), (1), (2)
    // and (3); and the company name, download time, period and saving as .htm or .txt. The
    // failed-fusions section below counts every one of these codes except + as failed.
    m.tablesText = FromUtf8(
        "Każdy wiersz tabeli to jeden zgrzew. Kolumny zawierają kolejno: kod lokalizacji "
        "budowy, datę i godzinę, numer operatora, numer zgrzewu, tryb pracy (A – "
        "automatyczny, M – ręczny), producenta i typ kształtki, zadane i osiągnięte napięcie "
        "zgrzewania, zadany i osiągnięty czas zgrzewania, zadany i osiągnięty czas "
        "chłodzenia, temperaturę otoczenia, rezystancję kształtki oraz kod oceny zgrzewu.\n"
        "Kody oceny objaśnia pasek pod tabelą: (+) zgrzew prawidłowy, zaakceptowany "
        "klawiszem TAK; (-) zgrzew niezaakceptowany klawiszem; (1) brak zasilania lub "
        "wyłączenie zgrzewarki; (2) brak styku w obwodzie zgrzewania; (3) przerwanie "
        "zgrzewania klawiszem STOP.\n"
        "Nad tabelą wpisz nazwę firmy, która pojawi się w nagłówku raportu (przycisk „+” "
        "zapisuje ją jako domyślną); obok widać datę i czas pobrania danych oraz okres, z "
        "którego pochodzą. Tabelę zapisuje się przyciskiem „Zapisz plik raportu” jako raport "
        "HTML (*.htm) lub plik tekstowy (*.txt). Raport HTML można obejrzeć w przeglądarce "
        "internetowej i wydrukować.");
    m.operationsHeading = FromUtf8("Operacje na tabelach");
    // Same three-part layout as the tools, but every operation names a button and none is nullptr.
    // The first entry says the replacement is case-sensitive and reports a count, as the site ID
    // dialog's exact comparison and message do. The second caption is the one the Ctrl+E key
    // reuses below.
    m.operations = {
        {"SpeedButton16", FromUtf8("Znajdź i zastąp nazwę lokalizacji zgrzewu"),
         FromUtf8(
             "Zgrzewarka zapisuje lokalizację budowy jako krótki kod. Zaznacz wiersz z tym kodem "
             "i kliknij przycisk „Zmień nazwę lokalizacji” (albo wybierz to polecenie z menu "
             "Edycja). W okienku wpisz nową nazwę, np. nazwę ulicy lub budowy, i naciśnij "
             "„Zamień” lub Enter: program zamieni ten kod we wszystkich wierszach tabeli i poda "
             "liczbę zamian. Wielkość liter ma znaczenie.")},
        {"SpeedButton21", FromUtf8("Tryb ręcznej edycji tabeli"),
         FromUtf8(
             "Przycisk „Przejście do trybu ręcznej edycji tabeli” (albo dwukrotne kliknięcie "
             "tabeli) włącza tryb, w którym można poprawić zawartość dowolnej komórki. Ponowne "
             "kliknięcie przycisku wyłącza ten tryb. To samo polecenie jest w menu podręcznym "
             "tabeli (prawy przycisk myszy). Aby zachować poprawki, zapisz raport.")},
        {"SpeedButton20", FromUtf8("Usuwanie zgrzewów (wierszy tabeli)"),
         FromUtf8(
             "Zaznacz myszą jeden lub kilka sąsiednich wierszy (z klawiszem Shift zaznaczysz "
             "zakres) i kliknij przycisk „Usuń zaznaczone zgrzewy” albo wybierz to polecenie z "
             "menu podręcznego tabeli. Po potwierdzeniu wiersze zostaną usunięte. Tej operacji "
             "nie można cofnąć: jeżeli usuniesz zgrzewy przez pomyłkę, zamknij tabelę bez "
             "zapisywania i otwórz zapisany wcześniej raport albo pobierz dane ponownie.")},
    };
    m.textHeading = FromUtf8("Dane w postaci tekstowej");
    // Lists what text data allows (viewing, copying, find and replace, printing, saving as .txt)
    // and what it does not (an HTML report, a table), and points the reader back to table
    // downloads.
    m.textText = FromUtf8(
        "Polecenia pobierania w postaci tekstowej pokazują raport dokładnie w takiej postaci, "
        "w jakiej przygotowała go zgrzewarka. Tekst można przeglądać, kopiować i wklejać, "
        "wyszukiwać i zamieniać w nim dowolne fragmenty (przyciski na pasku narzędzi i menu "
        "podręczne), wydrukować oraz zapisać jako plik tekstowy (*.txt). Danych tekstowych "
        "nie można zapisać jako raportu HTML ani przenieść do tabeli – jeżeli raport ma być "
        "poprawiany lub przechowywany w postaci tabeli, pobierz dane do tabeli.");

    // Seven further sections as heading and body pairs, with bodies split into paragraphs by \n.
    // The topics are failed fusions, the archive, checking a report, the company server, PDF and
    // spreadsheet export, downloading only new records, and protection before erasing.
    m.sections = {
        {FromUtf8("Zgrzewy nieprawidłowe"),
         FromUtf8(
             "Zgrzewy, których ocena nie jest „+” – czyli „-” oraz kody błędów 1, 2 i 3 – są w "
             "tabeli wyróżnione jasnoczerwonym tłem wiersza, a przed ich kodem oceny stoi znak ✗, "
             "więc widać je także bez rozróżniania kolorów. Wąska kolumna przy lewej krawędzi "
             "tabeli pokazuje kod oceny każdego zgrzewu i zostaje na miejscu, gdy tabelę przewija "
             "się w bok. Czytnik ekranu odczytuje taki zgrzew jako „Zgrzew niezaakceptowany” lub "
             "„Zgrzew z błędem”.\n"
             "Po prawej stronie paska stanu widać podsumowanie tabeli, np. „Zgrzewy: 40 "
             "(zaakceptowane: 35, niezaakceptowane: 2, z błędem: 3)”; zmienia się ono przy każdej "
             "poprawce i po usunięciu wierszy. Wydruk i plik PDF wyróżniają te same wiersze i "
             "podają to samo podsumowanie pod legendą, a lokalizacja, której zgrzewy przechodzą "
             "na następną stronę, jest tam powtórzona z dopiskiem „(cd.)”. Dane w tabeli i w "
             "zapisanych raportach pozostają bez zmian.")},
        {FromUtf8("Archiwum zgrzewów"),
         FromUtf8(
             "Każde pobranie danych ze zgrzewarki – do tabeli i w postaci tekstowej – program "
             "zapisuje bez pytania w archiwum na tym komputerze, dokładnie w takiej postaci, w "
             "jakiej przysłała je zgrzewarka. Zapisy są połączone w łańcuch sum kontrolnych, "
             "dlatego każda późniejsza zmiana w archiwum zostanie wykryta.\n"
             "Polecenie „Archiwum...” w menu Plik (Ctrl+Shift+A) otwiera okno archiwum. Zakładka "
             "„Pobrania” zawiera wszystkie pobrania, od najnowszego; przycisk „Otwórz” (albo "
             "dwukrotne kliknięcie) ładuje wybrane pobranie do tabeli lub do widoku tekstu tak, "
             "jak je wtedy pobrano, aby można je było ponownie zapisać, wydrukować lub obejrzeć. "
             "Zakładka „Zgrzewy” wyszukuje zgrzewy według lokalizacji, dat, operatora i kodu "
             "oceny; przycisk „Otwórz w tabeli” przenosi znalezione zgrzewy do tabeli. Zakładka "
             "„Statystyka” zlicza zgrzewy – wszystkie, zaakceptowane, niezaakceptowane i z "
             "błędem – według lokalizacji, operatora lub miesiąca.")},
        {FromUtf8("Sprawdzanie raportu"),
         FromUtf8(
             "Przycisk „Sprawdź raport...” w oknie archiwum porównuje zapisany raport (HTML lub "
             "tekstowy) z archiwum. Wynik jest podzielony na grupy: zmienione wartości (wiersz, "
             "kolumna, wartość w archiwum i w raporcie), kody lokalizacji pokazane pod inną nazwą "
             "(zmiana nazwy lokalizacji jest zamierzoną poprawką, więc każda zamiana jest podana "
             "raz), zgrzewy ze zmienioną datą, godziną lub numerem, wiersze, których nie ma w "
             "archiwum, oraz zgrzewy z tego samego pobrania, których brakuje w raporcie. Wynik "
             "można zapisać jako tekst i wydrukować. Raport zgodny z archiwum jest dla klienta "
             "dowodem, że pokazuje to, co przysłała zgrzewarka.")},
        {FromUtf8("Serwer firmowy"),
         FromUtf8(
             "Firma, która ma kilka komputerów i zgrzewarek, może prowadzić wspólne archiwum "
             "wszystkich zgrzewów na serwerze PostgreSQL. Adres serwera wpisuje się w polu "
             "„Serwer firmowy:” w oknie archiwum i zachowuje przyciskiem „Zapisz”; hasła program "
             "nie przechowuje (szczegóły w pliku README). Każde pobranie trafia najpierw do "
             "archiwum tego komputera, a potem – w tle, po każdym pobraniu i po uruchomieniu "
             "programu – jest wysyłane na serwer. Okno archiwum pokazuje, ile pobrań czeka na "
             "wysłanie i kiedy ostatnio wysłano wszystkie. Bez połączenia z siecią program działa "
             "jak zwykle: pobrania czekają w archiwum komputera i zostaną wysłane, gdy serwer "
             "znów będzie dostępny.")},
        {FromUtf8("Eksport do PDF i do arkusza kalkulacyjnego"),
         FromUtf8(
             "Polecenie „Eksportuj do PDF...” w menu Plik zapisuje pokazaną tabelę albo tekst jako "
             "plik PDF, który wygląda dokładnie tak jak wydruk: tabela dopasowana do szerokości "
             "strony, nagłówki kolumn na każdej stronie, legenda i podsumowanie na końcu, numery "
             "stron. Polecenie „Eksportuj do arkusza kalkulacyjnego...” w menu Plik zapisuje "
             "tabelę jako plik .xlsx: nagłówek raportu nad kolumnami, liczby jako liczby, daty "
             "jako daty, zablokowany wiersz nagłówków z filtrem, wyróżnione zgrzewy nieprawidłowe, "
             "a na drugim arkuszu podsumowanie według lokalizacji i operatorów.")},
        {FromUtf8("Pobieranie tylko nowych zgrzewów"),
         FromUtf8(
             "Polecenie „Pobierz nowe zgrzewy” (menu Narzędzia, przycisk na pasku narzędzi, "
             "Ctrl+Shift+N) pobiera do tabeli tylko zgrzewy z okresu od daty najnowszego zgrzewu "
             "tej zgrzewarki zapisanego w archiwum do dziś – zamiast całej pamięci, której "
             "pobranie przy pełnej pamięci trwa kilkanaście minut. Okno wyboru dat otwiera się z "
             "tym okresem już wpisanym, więc można go sprawdzić i zmienić. Jeżeli w archiwum nie "
             "ma jeszcze zgrzewów tej zgrzewarki, program o tym mówi i proponuje pobranie całej "
             "pamięci. Zgrzewy, których wcześniej nie było w archiwum, mają gwiazdkę (★) przed "
             "kodem oceny z lewej strony tabeli, a ich liczba stoi obok podsumowania na pasku "
             "stanu.")},
        {FromUtf8("Ochrona przed skasowaniem jedynej kopii"),
         FromUtf8(
             "Zanim program zapyta o wymazanie pamięci zgrzewarki, porównuje liczbę zgrzewów w jej "
             "pamięci z najnowszym pełnym pobraniem wszystkich zgrzewów (lub całej pamięci) tej "
             "zgrzewarki zapisanym w archiwum. Jeżeli archiwum nie zawiera wszystkich zgrzewów, "
             "program pyta, czy najpierw je pobrać: „Tak” pobiera całą pamięć do tabeli i dopiero "
             "potem zadaje pytanie o wymazanie, „Nie” przechodzi od razu do tego pytania, „Anuluj” "
             "niczego nie kasuje. Każde wymazanie pamięci jest zapisywane w archiwum (czas, port, "
             "typ zgrzewarki, liczba zgrzewów i wynik); lista pobrań w oknie archiwum pokazuje je "
             "jako „kasowanie”.")},
    };
    m.keysHeading = FromUtf8("Skróty klawiszowe");
    // Ends with a colon before the key list. Its example, Alt+P, follows the Polish File menu
    // name, while the English text uses Alt+F.
    m.keysIntro = FromUtf8(
        "Każde menu otwiera klawisz Alt z podkreśloną literą jego nazwy (np. Alt+P – menu Plik). "
        "Polecenia mają też skróty:");
    // Pairs of a key text, a plain ASCII literal with no conversion, and the command it opens. The
    // keys are only written here and nothing binds them. Two entries carry two keys in one text:
    // Ctrl+C, Ctrl+V and Ctrl+F, F3.
    m.keys = {
        {"Ctrl+O", FromUtf8("Otwórz plik raportu")},
        {"Ctrl+S", FromUtf8("Zapisz jako...")},
        {"Ctrl+P", FromUtf8("Drukuj...")},
        {"Ctrl+Q", FromUtf8("Wyjście")},
        {"Ctrl+Shift+C", FromUtf8("Połącz się ze zgrzewarką")},
        {"Ctrl+Shift+T", FromUtf8("Pobierz całą zawartość pamięci do tabeli")},
        {"Ctrl+Shift+P", FromUtf8("Pobierz zawartość pamięci z wybranego okresu do tabeli")},
        {"Ctrl+Shift+X", FromUtf8("Pobierz wszystkie zgrzewy w postaci tekstowej")},
        {"Ctrl+Shift+N", FromUtf8("Pobierz nowe zgrzewy")},
        {"Ctrl+Shift+A", FromUtf8("Archiwum...")},
        {"Ctrl+E", FromUtf8("Tryb ręcznej edycji tabeli")},
        {"Delete", FromUtf8("Usuń zaznaczone zgrzewy (w tabeli)")},
        {"Ctrl+C, Ctrl+V", FromUtf8("Kopiuj, Wklej (w widoku tekstu)")},
        {"Ctrl+A", FromUtf8("Zaznacz wszystko (w widoku tekstu)")},
        {"Ctrl+F, F3", FromUtf8("Znajdź, Znajdź następny")},
        {"Ctrl+H", FromUtf8("Znajdź i zastąp dowolny tekst")},
        {"F1", FromUtf8("Pomoc")},
    };
    return m;
}

// Sets the same fields in the same order and with the same list lengths as PolishManual, but with
// English texts.
HelpManual EnglishManual() {
    // A fresh value, so nothing is shared with the Polish manual.
    HelpManual m;
    m.title = FromUtf8("Tavelin Help");
    m.connectHeading = FromUtf8("Connecting welder to a PC computer");
    // Same split as the Polish text: a port on the computer here, the converter in the next
    // paragraph.
    m.connectDirect = FromUtf8(
        "The welder is connected to the computer with an RS-232 serial cable with 9-pin "
        "(DB9) connectors. If your computer has a serial (COM) port, plug the cable straight "
        "into that port and into the data socket of the welder.");
    m.connectConverter = FromUtf8(
        "Most modern computers, laptops in particular, have no serial port. Then a USB-RS232 "
        "converter serves as the intermediate cable between the RS-232 cable and a USB port "
        "of the computer. Once the converter is plugged in, the system adds a new serial "
        "port, which the program uses just like an ordinary COM port.");
    m.converterCaption = FromUtf8("USB-RS232 Converter");
    m.cableCaption = FromUtf8("RS-232 Cable");
    m.directCaption = FromUtf8("PC-Welder direct connection");
    m.viaConverterCaption =
        FromUtf8("Connecting the Welder to a PC using serial RS232 and  USB-RS232 converter.");
    // Opens with a note rather than a warning word; like the Polish note, it points to the README
    // file.
    m.driverNote = FromUtf8(
        "Note: most USB-RS232 converters work on Linux without installing any driver. For "
        "the program to open the serial port, your user account must be a member of the "
        "dialout group (log out and back in after adding it). See the README file supplied "
        "with the program for details.");
    m.startHeading = FromUtf8("Staring the work");
    // Names the same COM1 to COM20 range and the same way of stopping the search as the Polish
    // text, and it also ends with a colon before connectedStatus.
    m.startConnect = FromUtf8(
        "Connect the welder to the computer and switch it on. Then click the “Connect to "
        "the welder” button on the toolbar, or the menu command of the same name. The "
        "program tries the ports COM1 to COM20 in turn; meanwhile a small window shows the "
        "port being tried, and closing that window stops the search. When the welder is "
        "found, the toolbar turns green and shows:");
    // The connected text as the English page quotes it.
    m.connectedStatus = FromUtf8("Welder connected");
    // Ends with a colon, leading into the tools list.
    m.startCommands = FromUtf8(
        "From then on the commands of the Tools menu and their toolbar buttons are "
        "available:");
    // Same button names in the same order as the Polish list, with the same nullptr fifth entry;
    // only the captions and descriptions change. The first three captions again reappear among the
    // keys.
    m.tools = {
        {"SpeedButton7", FromUtf8("Get all fusion data as text"),
         FromUtf8("downloads a report of all fusions as text, laid out by the welder itself.")},
        {"SBPobierzOkres", FromUtf8("Load table with memory entries from a given time period"),
         FromUtf8("asks for a start date and an end date, then loads the fusions of that period "
                  "into the table.")},
        {"SBPobierzCalosc", FromUtf8("Load table with all fusion data"),
         FromUtf8("loads every fusion stored in the welder's memory into the table.")},
        {"SBKasuj", FromUtf8("Clear memory"),
         FromUtf8("after your confirmation, erases all fusion data from the welder's memory.")},
        {nullptr, FromUtf8("Download welder memory as text"),
         FromUtf8(
             "(Tools menu only) downloads the whole memory of the welder as text; the download "
             "ends about 10 seconds after the last data.")},
    };
    // Equal to the Polish value because the tools order matches: index 3 is SBKasuj here too.
    m.eraseIndex = 3;
    m.eraseWarning = FromUtf8(
        "Warning! Erasing the memory is irreversible: erased fusion data cannot be "
        "recovered. Download the data and save the report to a file before erasing.");
    m.tablesHeading = FromUtf8("Tables");
    m.tablesAdvice = FromUtf8(
        "We recommend downloading the data into a table rather than as text: a table can "
        "be corrected, saved as an HTML report, opened again in the program and printed.");
    // The three paragraphs match the Polish ones in order, with the same five evaluation codes;
    // here the accept key is named OK.
    m.tablesText = FromUtf8(
        "Each row of the table is one fusion. The columns hold, in order: the construction "
        "site ID, the date and time, the operator number, the fusion number, the mode (A "
        "automatic, M manual), the fitting manufacturer and type, the set and achieved "
        "fusion voltage, the set and achieved fusion time, the set and achieved cooling "
        "time, the ambient temperature, the fitting resistance and the fusion evaluation "
        "code.\n"
        "The bar below the table explains the evaluation codes: (+) fusion correct, "
        "accepted by pressing the OK key; (-) fusion not accepted by the user; (1) no power "
        "supply or the welder turned off; (2) output circuit broken (no fitting); (3) fusion "
        "interrupted with the STOP key.\n"
        "Above the table, type the company name to appear on the fusion report (the “+” "
        "button saves it as the default); next to it you see when the data were downloaded "
        "and the period they cover. Save the table with the “Save fusion report file” "
        "button as an HTML report (*.htm) or a text file (*.txt). An HTML report can be "
        "previewed in the web browser and printed.");
    m.operationsHeading = FromUtf8("Performing operations on tables");
    // Same three button names in the same order as the Polish operations.
    m.operations = {
        {"SpeedButton16", FromUtf8("Find and replace construction site ID"),
         FromUtf8(
             "The welder stores the construction site as a short ID. Select a row with that ID "
             "and click the “Replace construction site ID” button (or choose the command from "
             "the Edit menu). Type the new name, for example the street or the name of the "
             "site, and press “Replace” or Enter: the program replaces the ID in every row of "
             "the table and tells you how many were replaced. Upper and lower case letters "
             "count as different.")},
        {"SpeedButton21", FromUtf8("Manual table editing mode"),
         FromUtf8(
             "The “Toggle manual table editing mode” button (or a double click on the table) "
             "switches on a mode in which you can correct any cell. Click the button again to "
             "switch the mode off. The same command is in the table's context menu (right mouse "
             "button), where it reads “Tryb ręcznej edycji tabeli”. Save the report to keep "
             "your corrections.")},
        {"SpeedButton20", FromUtf8("Deleting fusion data"),
         FromUtf8(
             "Select one or more adjacent rows with the mouse (hold Shift to select a range) and "
             "click the “Delete selected fusion data” button, or choose “Usuń zaznaczone "
             "zgrzewy” from the table's context menu. After you confirm, the rows are removed. "
             "This cannot be undone: if you delete fusions by mistake, close the table without "
             "saving and open the report saved before, or download the data again.")},
    };
    m.textHeading = FromUtf8("Fusion data as text");
    // The English counterpart of the text-data paragraph, with the same allowed and refused uses.
    m.textText = FromUtf8(
        "The text download commands show the report exactly as the welder lays it out. You "
        "can scroll through the text, copy and paste it, find and replace any text (toolbar "
        "buttons and the context menu), print it and save it as a text file (*.txt). Text "
        "data cannot be saved as an HTML report or turned into a table; if a report is to "
        "be corrected or kept as a table, download the data into a table instead.");

    // Same seven topics in the same order as the Polish sections, each a heading and body pair
    // with paragraphs split by \n.
    m.sections = {
        {FromUtf8("Failed fusions"),
         FromUtf8(
             "Fusions whose evaluation is not “+” – that is “-” and the error codes 1, 2 and 3 – "
             "are marked in the table with a light red row, and their evaluation code is "
             "preceded by the mark ✗, so they stand out without telling colours apart. A narrow "
             "column at the left edge of the table shows every fusion's evaluation code and stays "
             "in place when the table is scrolled sideways. A screen reader reads such a fusion "
             "as “Fusion not accepted” or “Fusion with an error”.\n"
             "The right end of the status bar shows the table's totals, for example “40 fusions: "
             "35 accepted, 2 not accepted, 3 with errors”; they change with every correction and "
             "after rows are deleted. The printout and the PDF file mark the same rows and print "
             "the same totals below the legend, and a site whose fusions go on to the next page "
             "is repeated there with “(cont.)”. The data in the table and in saved reports stay "
             "as they are.")},
        {FromUtf8("The fusion archive"),
         FromUtf8(
             "Every download from the welder – into the table or as text – is kept without "
             "asking in the archive on this computer, exactly as the welder sent it. The entries "
             "are linked in a chain of checksums, so any later change to the archive is found.\n"
             "The File menu's “Archive...” command (Ctrl+Shift+A) opens the archive window. The "
             "“Downloads” tab lists every download, newest first; “Open” (or a double click) "
             "loads the chosen download into the table or the text view just as it was "
             "downloaded, to save, print or preview it again. The “Fusions” tab finds fusions by "
             "site ID, dates, operator and evaluation code; “Open in table” puts the fusions "
             "found into the table. The “Statistics” tab counts the fusions – all, accepted, not "
             "accepted and with errors – per site, operator or month.")},
        {FromUtf8("Verifying a report"),
         FromUtf8(
             "The “Verify report...” button of the archive window compares a saved report (HTML "
             "or text) with the archive. The result is grouped: values changed (row, column, the "
             "archived value and the report's value), site IDs shown under another name "
             "(replacing a site ID is an intended edit, so each replacement is listed once), "
             "fusions whose date, time or number was changed, rows not in the archive, and "
             "fusions of the same download missing from the report. The result can be saved as "
             "text and printed. A report that matches the archive is proof for a client that it "
             "shows what the welder sent.")},
        {FromUtf8("The company server"),
         FromUtf8(
             "A company with several computers and welders can keep one archive of every fusion "
             "on a PostgreSQL server. Type the server's address into the “Company server:” field "
             "of the archive window and keep it with “Save”; the program never keeps a password "
             "(see the README file). Each download is stored in this computer's archive first "
             "and then sent to the server in the background, after every download and when the "
             "program starts. The archive window shows how many downloads wait to be sent and "
             "when the last complete sending took place. Without the network the program works "
             "as always: the downloads wait in this computer's archive and are sent once the "
             "server can be reached again.")},
        {FromUtf8("Exporting to PDF and to a spreadsheet"),
         FromUtf8(
             "The File menu's “Export to PDF...” command saves the table or the text shown as a "
             "PDF file that looks exactly like the printout: the table fitted to the page width, "
             "the column headings on every page, the legend and the totals at the end, page "
             "numbers. “Export to spreadsheet...” in the File menu saves the table as an .xlsx "
             "file: the report's header above the columns, numbers as numbers, dates as dates, "
             "the heading row frozen with a filter, the failed fusions marked, and on a second "
             "sheet the totals per site and per operator.")},
        {FromUtf8("Downloading only the new records"),
         FromUtf8(
             "“Download new records” (Tools menu, toolbar, Ctrl+Shift+N) loads into the table "
             "only the fusions from the date of this welder's newest fusion in the archive up to "
             "today, instead of the whole memory, which takes some 14 minutes when it is full. "
             "The date dialog opens with that period filled in, so you can check and change it. "
             "When the archive holds no fusion of this welder yet, the program says so and "
             "offers to download all records. Fusions that were not in the archive before have a "
             "star (★) before their evaluation code at the left of the table, and their number "
             "stands beside the totals in the status bar.")},
        {FromUtf8("Erasing never destroys the only copy"),
         FromUtf8(
             "Before the program asks whether to erase the welder's memory, it compares the number "
             "of records in the welder with the newest complete download of all this welder's "
             "records (or of its whole memory) in the archive. When the archive does not hold them "
             "all, it asks whether to download them first: “Yes” downloads all records into the "
             "table and then asks the erase question, “No” goes straight to that question, "
             "“Cancel” erases nothing. Every erase is recorded in the archive (time, port, welder "
             "type, the number of records and the result); the archive window lists it with the "
             "kind “erase”.")},
    };
    m.keysHeading = FromUtf8("Keyboard shortcuts");
    // Ends with a colon before the key list; the Alt example here uses F for the File menu.
    m.keysIntro = FromUtf8(
        "Alt with the underlined letter of a menu's name opens the menu (for example Alt+F, the "
        "File menu). The commands have these keys:");
    // Same seventeen keys in the same order as the Polish list. Ctrl+Shift+T, Ctrl+Shift+P and
    // Ctrl+Shift+X repeat the English tool captions word for word.
    m.keys = {
        {"Ctrl+O", FromUtf8("Open fusion report file")},
        {"Ctrl+S", FromUtf8("Save As...")},
        {"Ctrl+P", FromUtf8("Print...")},
        {"Ctrl+Q", FromUtf8("Exit")},
        {"Ctrl+Shift+C", FromUtf8("Connect to the welder")},
        {"Ctrl+Shift+T", FromUtf8("Load table with all fusion data")},
        {"Ctrl+Shift+P", FromUtf8("Load table with memory entries from a given time period")},
        {"Ctrl+Shift+X", FromUtf8("Get all fusion data as text")},
        {"Ctrl+Shift+N", FromUtf8("Download new records")},
        {"Ctrl+Shift+A", FromUtf8("Archive...")},
        {"Ctrl+E", FromUtf8("Toggle manual table editing mode")},
        {"Delete", FromUtf8("Delete selected fusion data (in the table)")},
        {"Ctrl+C, Ctrl+V", FromUtf8("Copy, Paste (in the text view)")},
        {"Ctrl+A", FromUtf8("Select all (in the text view)")},
        {"Ctrl+F, F3", FromUtf8("Find, Find next")},
        {"Ctrl+H", FromUtf8("Find and replace")},
        {"F1", FromUtf8("Help")},
    };
    return m;
}

}  // namespace tav::help
