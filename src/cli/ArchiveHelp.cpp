// The help of the archive commands and of verify (tavelin-cli archive
// --help, tavelin-cli verify --help), in English and in Polish.
#include "cli/ArchiveHelp.h"

namespace tav::cli {

// Holds the archive command's help as two raw string literals, the English text first and the
// Polish second. Line breaks and the aligned option columns reach the console exactly as typed,
// and neither text may contain the sequence that closes a raw string. RunCli prints one of them
// verbatim when --help or -h follows the command name. It picks English when the language is 1 and
// Polish otherwise. Both texts list the same commands, options and exit statuses. The option names
// should match what the command accepts, because CheckCommand rejects any other.
const CommandHelp kArchiveHelp{
    R"(Usage: tavelin-cli archive COMMAND [--archive FILE] [options]

Every download (window or tavelin-cli, table or text, complete or not) is
stored in the archive as it ends. The archive is --archive FILE, else the
file named by TAVELIN_ARCHIVE, else $XDG_DATA_HOME/tavelin/archive.sqlite
(~/.local/share/tavelin/archive.sqlite).

Commands:
  list [--json]             one line per download, newest first: id, start
                            time, kind, records received/announced, how it
                            ended, SHA-256 (12 digits)
  show ID [--json]          everything stored about a download, and its records
  export ID -o FILE [--company NAME] [--raw] [--force]
                            the report the download gives (.htm, .txt, .csv,
                            .json, .xlsx), rebuilt from the stored bytes; a text
                            download as its text file; --raw: the bytes
  fusions [--site ID] [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--operator NR]
          [--eval CODES] [--csv|--json|--xlsx -o FILE [--company NAME] [--force]]
                            the fusions matching, each once, in welder order,
                            with the downloads they came in; --xlsx writes
                            them as a spreadsheet
  check                     recomputes every hash and the chain from the
                            stored bytes, and every fusion row and link
  stats [--site ID] [--from] [--to] [--by site|operator|month] [--csv|--json]
        [--across-welders]  per group: fusions, accepted (+), not accepted
                            (-), codes 1, 2, 3, share accepted, fusion time
                            below the set time
  reattach                  an archive restored from an older copy: copies
                            this PC's later downloads from the company server
                            and links its own newer ones after them
  new-pc                    an archive copied from another PC (or restored):
                            gives it a PC id of its own; the downloads the
                            server does not hold start its chain

With --server URI (or TAVELIN_SERVER) the commands answer from the company
archive on that PostgreSQL server, across all PCs, after sending this PC's
waiting downloads (at most --sync-timeout SECONDS, default 10); --local
answers from this PC's archive. reattach and new-pc need the server, and send
the waiting downloads afterwards.
From the server, list, show, fusions and check name each PC by its name, list
and fusions also the welder, and stats keep each welder's figures apart (a
"welder" column first); --across-welders adds each site up over all welders
(welder "*"), for sites whose ID means the same place on every welder.

Exit status 9 when check finds a changed, removed or inserted entry, or a
fusion row or link that the stored bytes do not give.
)",
    R"(Użycie: tavelin-cli archive POLECENIE [--archive PLIK] [opcje]

Każde pobranie (z okna lub z tavelin-cli, tabela lub tekst, pełne lub nie)
jest zapisywane w archiwum, gdy się kończy. Archiwum to --archive PLIK,
inaczej plik wskazany przez TAVELIN_ARCHIVE, inaczej
$XDG_DATA_HOME/tavelin/archive.sqlite (~/.local/share/tavelin/archive.sqlite).

Polecenia:
  list [--json]             pobrania od najnowszego: numer, czas, rodzaj,
                            zgrzewy odebrane/zapowiedziane, zakończenie,
                            SHA-256 (12 cyfr)
  show ID [--json]          wszystko o pobraniu i jego zgrzewy
  export ID -o PLIK [--company NAZWA] [--raw] [--force]
                            raport z pobrania (.htm, .txt, .csv, .json, .xlsx)
                            odtworzony z zapisanych bajtów; pobranie tekstowe
                            jako plik tekstowy; --raw: same bajty
  fusions [--site ID] [--from RRRR-MM-DD] [--to RRRR-MM-DD] [--operator NR]
          [--eval KODY] [--csv|--json|--xlsx -o PLIK [--company NAZWA] [--force]]
                            pasujące zgrzewy, każdy raz, w kolejności
                            zgrzewarki, z pobraniami, w których przyszły;
                            --xlsx zapisuje je jako arkusz kalkulacyjny
  check                     przelicza z zapisanych bajtów wszystkie skróty,
                            łańcuch oraz każdy wiersz zgrzewu i powiązanie
  stats [--site ID] [--from] [--to] [--by site|operator|month] [--csv|--json]
        [--across-welders]  w grupach: zgrzewy, zaakceptowane (+),
                            niezaakceptowane (-), kody 1, 2, 3, udział
                            zaakceptowanych, czas zgrzewania poniżej zadanego
  reattach                  archiwum odtworzone ze starszej kopii: kopiuje
                            z serwera firmowego późniejsze pobrania tego
                            komputera i dołącza za nimi jego nowsze
  new-pc                    archiwum skopiowane z innego komputera (lub
                            odtworzone): nadaje mu własne id komputera;
                            pobrania, których serwer nie ma, zaczynają jego
                            łańcuch

Z --server URI (albo TAVELIN_SERVER) polecenia odpowiadają z archiwum
firmowego na tym serwerze PostgreSQL, ze wszystkich komputerów, po wysłaniu
pobrań czekających na tym komputerze (najwyżej --sync-timeout SEKUND,
domyślnie 10); --local odpowiada z archiwum tego komputera. reattach i new-pc
wymagają serwera i potem wysyłają czekające pobrania.
Z serwera list, show, fusions i check nazywają każdy komputer jego nazwą, list
i fusions także zgrzewarkę, a stats liczą każdą zgrzewarkę osobno (pierwsza
kolumna "welder"); --across-welders sumuje każdą lokalizację ze wszystkich
zgrzewarek (zgrzewarka "*"), gdy jej ID oznacza to samo miejsce na każdej.

Kod wyjścia 9, gdy check znajdzie zmieniony, usunięty lub wstawiony wpis
albo wiersz zgrzewu lub powiązanie, których nie dają zapisane bajty.
)"};

// The verify help has the same layout, with the English literal before the Polish one. Users and
// scripts depend on the exit statuses 0, 8 and 6 and on the JSON arrays changed, renamed_sites,
// moved, unknown and missing. A change to verify's output or exit codes therefore belongs in both
// texts here, and in the general help in Cli.cpp, which lists the same statuses.
const CommandHelp kVerifyHelp{
    R"(Usage: tavelin-cli verify [--archive FILE] [--json] REPORT

Reads a fusion report (HTML, or the text report) and compares every row with
the archived fusions, re-read from the stored bytes of downloads whose hash
chain checks out. The result is grouped: values changed (row, column,
archived value, report value), site IDs shown under another name (each
mapping once), fusions whose date, time or number was changed, rows not in
the archive, and fusions of the report's download (found by its download
time and period lines) missing from the report. --json prints it as one
object with the arrays changed, renamed_sites, moved, unknown and missing.
Exit status 0 when the report matches (site IDs shown under other names
alone still match); 8 when anything else differs or is missing; 6 for a
file that is no fusion report.
)",
    R"(Użycie: tavelin-cli verify [--archive PLIK] [--json] RAPORT

Czyta raport zgrzewania (HTML albo raport tekstowy) i porównuje każdy wiersz
ze zgrzewami w archiwum, odczytanymi na nowo z zapisanych bajtów pobrań,
których łańcuch skrótów się zgadza. Wynik jest pogrupowany: zmienione
wartości (wiersz, kolumna, wartość z archiwum, wartość z raportu),
lokalizacje pokazane pod inną nazwą (każde przypisanie raz), zgrzewy ze
zmienioną datą, godziną lub numerem, wiersze, których nie ma w archiwum,
oraz zgrzewy pobrania raportu (znalezionego po godzinie pobrania i okresie)
brakujące w raporcie. --json wypisuje go jako jeden obiekt z tablicami
changed, renamed_sites, moved, unknown i missing. Kod wyjścia 0, gdy raport
jest zgodny (same zmienione nazwy lokalizacji są zgodne); 8, gdy cokolwiek
innego się różni lub brakuje; 6 dla pliku, który nie jest raportem zgrzewania.
)"};

}  // namespace tav::cli
