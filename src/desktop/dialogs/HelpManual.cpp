#include "desktop/dialogs/HelpManual.h"

#include "desktop/platform/QtText.h"

namespace tav::help {

HelpManual PolishManual() {
    HelpManual m;
    m.title = FromUtf8("Pomoc programu Tavelin");
    m.connectHeading = FromUtf8("Podłączenie zgrzewarki do komputera");
    m.connectDirect = FromUtf8(
        "Zgrzewarkę łączy się z komputerem kablem szeregowym RS-232 zakończonym wtykami "
        "9-stykowymi (DB9). Jeżeli komputer ma port szeregowy (COM), podłącz kabel "
        "bezpośrednio do tego portu i do gniazda transmisji danych zgrzewarki.");
    m.connectConverter = FromUtf8(
        "Większość współczesnych komputerów, zwłaszcza laptopów, nie ma portu szeregowego. "
        "Wtedy między kablem RS-232 a portem USB komputera stosuje się konwerter USB-RS232, "
        "który pełni rolę kabla pośredniczącego. Po podłączeniu konwertera w systemie "
        "pojawia się nowy port szeregowy, z którego program korzysta tak samo jak ze "
        "zwykłego portu COM.");
    m.converterCaption = FromUtf8("Konwerter USB-RS232");
    m.cableCaption = FromUtf8("Kabel RS-232");
    m.directCaption = FromUtf8("Połączenie bezpośrednie zgrzewarki z komputerem");
    m.viaConverterCaption =
        FromUtf8("Połączenie zgrzewarki z komputerem za pośrednictwem konwertera USB-RS232");
    m.driverNote = FromUtf8(
        "Uwaga! Większość konwerterów USB-RS232 działa w systemie Linux bez instalowania "
        "sterownika. Aby program mógł otworzyć port szeregowy, użytkownik musi należeć do "
        "grupy dialout (po dodaniu do grupy trzeba się wylogować i zalogować ponownie). "
        "Szczegóły znajdziesz w pliku README dołączonym do programu.");
    m.startHeading = FromUtf8("Rozpoczęcie pracy");
    m.startConnect = FromUtf8(
        "Podłącz zgrzewarkę do komputera i włącz ją. Następnie kliknij przycisk „Połącz się "
        "ze zgrzewarką” na pasku narzędzi albo polecenie menu o tej samej nazwie. Program "
        "sprawdza kolejno porty COM1–COM20; w tym czasie widoczne jest okienko z nazwą "
        "sprawdzanego portu, a jego zamknięcie przerywa wyszukiwanie. Po odnalezieniu "
        "zgrzewarki pasek narzędzi zmienia kolor na zielony i pojawia się napis:");
    m.connectedStatus = FromUtf8("Zgrzewarka podłączona");
    m.startCommands = FromUtf8(
        "Od tej chwili dostępne są polecenia menu Narzędzia i odpowiadające im przyciski:");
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
    m.eraseIndex = 3;
    m.eraseWarning = FromUtf8(
        "Uwaga! Wymazanie pamięci jest nieodwracalne – skasowanych zgrzewów nie da się "
        "odzyskać. Przed kasowaniem pobierz dane i zapisz raport w pliku.");
    m.tablesHeading = FromUtf8("Tabele");
    m.tablesAdvice = FromUtf8(
        "Zalecamy pobieranie danych do tabeli, a nie w postaci tekstowej: tabelę można "
        "poprawić, zapisać jako raport HTML, ponownie otworzyć w programie i wydrukować.");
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
    m.textText = FromUtf8(
        "Polecenia pobierania w postaci tekstowej pokazują raport dokładnie w takiej postaci, "
        "w jakiej przygotowała go zgrzewarka. Tekst można przeglądać, kopiować i wklejać, "
        "wyszukiwać i zamieniać w nim dowolne fragmenty (przyciski na pasku narzędzi i menu "
        "podręczne), wydrukować oraz zapisać jako plik tekstowy (*.txt). Danych tekstowych "
        "nie można zapisać jako raportu HTML ani przenieść do tabeli – jeżeli raport ma być "
        "poprawiany lub przechowywany w postaci tabeli, pobierz dane do tabeli.");
    return m;
}

HelpManual EnglishManual() {
    HelpManual m;
    m.title = FromUtf8("Tavelin Help");
    m.connectHeading = FromUtf8("Connecting welder to a PC computer");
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
    m.driverNote = FromUtf8(
        "Note: most USB-RS232 converters work on Linux without installing any driver. For "
        "the program to open the serial port, your user account must be a member of the "
        "dialout group (log out and back in after adding it). See the README file supplied "
        "with the program for details.");
    m.startHeading = FromUtf8("Staring the work");
    m.startConnect = FromUtf8(
        "Connect the welder to the computer and switch it on. Then click the “Connect to "
        "the welder” button on the toolbar, or the menu command of the same name. The "
        "program tries the ports COM1 to COM20 in turn; meanwhile a small window shows the "
        "port being tried, and closing that window stops the search. When the welder is "
        "found, the toolbar turns green and shows:");
    m.connectedStatus = FromUtf8("Welder connected");
    m.startCommands = FromUtf8(
        "From then on the commands of the Tools menu and their toolbar buttons are "
        "available:");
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
    m.eraseIndex = 3;
    m.eraseWarning = FromUtf8(
        "Warning! Erasing the memory is irreversible: erased fusion data cannot be "
        "recovered. Download the data and save the report to a file before erasing.");
    m.tablesHeading = FromUtf8("Tables");
    m.tablesAdvice = FromUtf8(
        "We recommend downloading the data into a table rather than as text: a table can "
        "be corrected, saved as an HTML report, opened again in the program and printed.");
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
    m.textText = FromUtf8(
        "The text download commands show the report exactly as the welder lays it out. You "
        "can scroll through the text, copy and paste it, find and replace any text (toolbar "
        "buttons and the context menu), print it and save it as a text file (*.txt). Text "
        "data cannot be saved as an HTML report or turned into a table; if a report is to "
        "be corrected or kept as a table, download the data into a table instead.");
    return m;
}

}  // namespace tav::help
