// The simulated welder's behaviour without any I/O: its lines checked against
// the program's character tests in all four languages, the table answer and
// its period filter, the frame answers and their faults, the frame
// assembler, the delivery plan, the records file and the generator.
#include <QTest>

#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>

#include "LineRules.h"
#include "core/platform/Cp1250.h"
#include "sim/Lines.h"
#include "sim/Records.h"
#include "sim/Welder.h"

using namespace tav::sim;
using tav::simtest::Kind;
using tav::simtest::Recognise;

// Registers Language and Faults so the rows below can use them as data columns.
Q_DECLARE_METATYPE(tav::sim::Language)
Q_DECLARE_METATYPE(tav::sim::Faults)

namespace {

// Builds a record from a site, a date and a fusion number, which goes in field 3. The other fields
// are fixed values of their own slices, so only these three differ between records.
FusionRecord Rec(std::string site, std::string date, std::string number) {
    FusionRecord r;
    r.siteId = std::move(site);
    r.fields = {date,   "07:42", "3",   number, "A",  "ZKP", "M 110", "39.5",
                "39.4", "120",   "120", "10",   "10", "21",  "1.25",  "+"};
    return r;
}

// A small memory: two records of no site, two of site 1024, one of ŁASK.
RecordStore SmallStore() {
    // The dates rise from the first record to the last, so the first and last give the span that
    // tableAnswerOrder expects. Fusion numbers 1 to 5 let periodFilter name the records it expects
    // by number.
    return {Rec("", "2009.03.01", "1"), Rec("", "2009.03.02", "2"), Rec("1024", "2009.03.15", "3"),
            Rec("1024", "2009.03.31", "4"), Rec(tav::cp1250::FromUtf8("ŁASK"), "2009.04.01", "5")};
}

// Adds CR LF after the 24 characters, the form in which the welder receives a frame.
std::string Frame(std::string_view text24) {
    return std::string(text24) + "\r\n";
}

// Joins the reply's pieces, so checks compare the bytes as sent, however the reply was split.
std::string Joined(const Reply& reply) {
    std::string all;
    for (const std::string& p : reply.pieces) {
        all += p;
    }
    return all;
}

// Returns the kind recognised for each line, in the same order.
std::vector<Kind> KindsOf(const std::vector<std::string>& lines) {
    std::vector<Kind> kinds;
    for (const std::string& l : lines) {
        kinds.push_back(Recognise(l).kind);
    }
    return kinds;
}

// Joins the kind names with ", ", so a failed QCOMPARE shows readable names instead of enum
// numbers.
QString Show(const std::vector<Kind>& kinds) {
    QStringList names;
    for (const Kind k : kinds) {
        names << tav::simtest::KindName(k);
    }
    return names.join(", ");
}

}  // namespace

class TestSimLogic : public QObject {
    Q_OBJECT

  private slots:
    void recordLineLayout_data();
    void recordLineLayout();
    void linesOfEachLanguage_data();
    void linesOfEachLanguage();
    void tableAnswerOrder();
    void periodFilter_data();
    void periodFilter();
    void frameAnswers();
    void contentFaults_data();
    void contentFaults();
    void frameAssembler_data();
    void frameAssembler();
    void deliveryPlan();
    void runawayAndEndlessLine();
    void generatedRecords();
    void recordFileRoundTrip();
    void recordFileErrors_data();
    void recordFileErrors();
};

// Three rows: an ordinary record, values as wide as their slices, and a date with every other
// field empty.
void TestSimLogic::recordLineLayout_data() {
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("typical") << QStringList{"2009.03.15", "07:42", "3",    "12",  "A",   "ZKP",
                                            "M 110",      "39.5",  "39.4", "120", "118", "10",
                                            "11",         "-5",    "1.25", "+"};
    // When every value fills its slice there is no padding, so any overlap between slices shows at
    // once.
    QTest::newRow("every slice full")
        << QStringList{"2009.12.31", "23:59", "99",  "9999", "M",  "ABCD", "NS 160/110", "42.0",
                       "41.9",       "999",   "999", "99",   "99", "-15",  "12.5",       "3"};
    QTest::newRow("empty fields") << QStringList{"2009.01.01", "", "", "", "", "", "", "",
                                                 "",           "", "", "", "", "", "", ""};
}

// Checks that each field is right-aligned in its own slice of a fixed-length line, and that the
// program still recognises the line as a record.
void TestSimLogic::recordLineLayout() {
    QFETCH(QStringList, fields);
    FusionRecord r;
    // The row's values are taken in field order.
    for (int f = 0; f < kFieldCount; ++f) {
        r.fields[static_cast<std::size_t>(f)] = fields[f].toStdString();
    }
    const std::string line = RecordLine(r);
    QCOMPARE(line.size(), kRecordLineLength);
    // The leading '|' and the date's dots are fixed characters. With the date starting at 1,
    // "2009.03.15" puts its dots at 5 and 8.
    QCOMPARE(line[0], '|');
    QCOMPARE(line[5], '.');
    QCOMPARE(line[8], '.');
    for (int f = 0; f < kFieldCount; ++f) {
        const auto [start, width] = kFieldSlices[static_cast<std::size_t>(f)];
        const std::string& value = r.fields[static_cast<std::size_t>(f)];
        // Each value is right-aligned in its slice: width minus length spaces, then the value. A
        // two-character value in a four-wide slice reads "  39", for example. The rows keep every
        // value within its width.
        const std::string expected =
            std::string(static_cast<std::size_t>(width) - value.size(), ' ') + value;
        QCOMPARE(line.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(width)),
                 expected);
    }
    // Even the row with nothing but a date must come out as a Record line.
    QCOMPARE(Recognise(line).kind, Kind::Record);
}

// `number` is the language number the program's tests are expected to report for the type line.
void TestSimLogic::linesOfEachLanguage_data() {
    QTest::addColumn<Language>("language");
    QTest::addColumn<int>("number");
    QTest::newRow("Polish") << Language::Polish << 0;
    QTest::newRow("English") << Language::English << 1;
    QTest::newRow("Czech") << Language::Czech << 2;
    QTest::newRow("Romanian") << Language::Romanian << 3;
}

// Each line the welder sends is recognised as its own kind (and no earlier
// one) by the program's character tests, in every language.
void TestSimLogic::linesOfEachLanguage() {
    QFETCH(Language, language);
    QFETCH(int, number);

    // The type line must give both the Type kind and the language's number.
    const auto type = Recognise(TypeLine(language));
    QCOMPARE(type.kind, Kind::Type);
    QCOMPARE(type.language, number);
    // The short type line plus CR LF must fit in 32 bytes.
    QVERIFY(ShortTypeLine(language).size() + 2 <= 32);

    const std::string date = "2009.03.15";
    QCOMPARE(Recognise(DownloadTimeLine(language, "2009.05.04 12:00")).kind, Kind::DownloadTime);
    QCOMPARE(Recognise(PeriodStartLine(language, date)).kind, Kind::PeriodStart);
    QCOMPARE(Recognise(PeriodEndLine(language, date)).kind, Kind::PeriodEnd);
    // Dates the frame did not carry as digits are written as received.
    QCOMPARE(Recognise(PeriodStartLine(language, "XXXXXXXX")).kind, Kind::PeriodStart);
    QCOMPARE(Recognise(PeriodEndLine(language, "XXXXXXXX")).kind, Kind::PeriodEnd);

    // The program keeps the first four bytes after ": " as the site ID,
    // including the longest IDs and Windows-1250 letters.
    for (const std::string& id : {std::string("1024"), tav::cp1250::FromUtf8("ŻNIN"),
                                  std::string("ABCDEFGH"), std::string("7")}) {
        const auto site = Recognise(SiteLine(language, id));
        QCOMPARE(site.kind, Kind::Site);
        QCOMPARE(site.siteId, id.substr(0, 4));
    }
    QCOMPARE(Recognise(EndOfDataLine(language)).kind, Kind::EndOfData);
    // Both forms of the no-data line are recognised as NoData.
    QCOMPARE(Recognise(NoDataLine(language, false)).kind, Kind::NoData);
    QCOMPARE(Recognise(NoDataLine(language, true)).kind, Kind::NoData);

    // A whole answer: every line is of a kind, none is left unrecognised.
    for (const std::string& line : TableAnswer(SmallStore(), language, "2009.05.04 12:00")) {
        QVERIFY2(Recognise(line).kind != Kind::Other, line.c_str());
    }
}

void TestSimLogic::tableAnswerOrder() {
    // Checks the table answer's line order, the dates on its period lines, and what an empty
    // memory sends.
    const std::vector<std::string> lines =
        TableAnswer(SmallStore(), Language::English, "2009.05.04 12:00");
    // Records of no site come before any site line; each later site opens
    // with its site line.
    const std::vector<Kind> expected = {Kind::Type,      Kind::DownloadTime, Kind::PeriodStart,
                                        Kind::PeriodEnd, Kind::Record,       Kind::Record,
                                        Kind::Site,      Kind::Record,       Kind::Record,
                                        Kind::Site,      Kind::Record,       Kind::EndOfData};
    // Comparing the joined names shows the whole sequence when the check fails.
    QCOMPARE(Show(KindsOf(lines)), Show(expected));
    QCOMPARE(lines[1], std::string("DATE OF DOWNLOAD: 2009.05.04 12:00"));
    // The whole memory spans the first to the last record date.
    QCOMPARE(lines[2], std::string("Starting date: 2009.03.01"));
    QCOMPARE(lines[3], std::string("Ending date: 2009.04.01"));
    // Index 9 is the second Site line: type, download time, two period lines, two records, site,
    // two records, then this site line.
    QCOMPARE(Recognise(lines[9]).siteId, tav::cp1250::FromUtf8("ŁASK"));

    // Empty memory: the header lines, then the no-data line.
    const std::vector<std::string> empty = TableAnswer({}, Language::English, "2009.05.04 12:00");
    QCOMPARE(Show(KindsOf(empty)), Show({Kind::Type, Kind::DownloadTime, Kind::PeriodStart,
                                         Kind::PeriodEnd, Kind::NoData}));
    // The English no-data line, with its leading spaces, exactly as the program compares it.
    QCOMPARE(empty.back(), std::string("      No welds in memory"));
}

// A TZD frame is "TZD", the from date as DDMMYYYY, '-', the to date, then "XXXX" to make 24
// characters. "TZD02032009-31032009XXXX" asks for 2009.03.02 to 2009.03.31, which holds records 2,
// 3 and 4 of the small memory.
void TestSimLogic::periodFilter_data() {
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QString>("numbers");  // fusion numbers sent, in order
    QTest::newRow("both ends included") << "TZD02032009-31032009XXXX"
                                        << "2,3,4";
    // A single day, 2009.03.15, matches only record 3.
    QTest::newRow("one day") << "TZD15032009-15032009XXXX"
                             << "3";
    QTest::newRow("everything") << "TZD01011990-31122099XXXX"
                                << "1,2,3,4,5";
    // The span 03.16 to 03.30 falls between records 3 and 4, so no record is sent.
    QTest::newRow("nothing in it") << "TZD16032009-30032009XXXX"
                                   << "";
    // A from date later than the to date gives no records; the dates are not swapped.
    QTest::newRow("from after to") << "TZD31032009-01032009XXXX"
                                   << "";
    // Without digit dates no record is sent, and the period lines are not checked below.
    QTest::newRow("no dates") << "TZDXXXXXXXX-XXXXXXXXXXXX"
                              << "";
}

void TestSimLogic::periodFilter() {
    QFETCH(QString, frame);
    QFETCH(QString, numbers);
    Welder welder(SmallStore(), Language::Polish);
    welder.SetDownloadTime("2009.05.04 12:00");
    const Reply reply = welder.Answer(Frame(frame.toStdString()), Faults{});
    // A TZD answer is bulk: one piece per line.
    QVERIFY(reply.bulk);

    std::vector<std::string> lines;
    for (const std::string& piece : reply.pieces) {
        // Every piece is one line ending in CR LF; the CR LF is cut off before the line is
        // recognised.
        QVERIFY(piece.ends_with("\r\n"));
        lines.push_back(piece.substr(0, piece.size() - 2));
    }
    QStringList sent;
    for (const std::string& line : lines) {
        if (Recognise(line).kind == Kind::Record) {
            // The fusion number is read from offsets 21 to 24, trimmed of the spaces that
            // right-align it.
            sent << QString::fromStdString(line.substr(21, 4)).trimmed();
        }
    }
    QCOMPARE(sent.join(','), numbers);
    // The period lines carry the dates asked for.
    const std::string f = frame.toStdString();
    // f[3] is 'X' only in the row without dates, whose period lines hold the received text.
    if (f[3] != 'X') {
        // The frame's DDMMYYYY is rewritten as YYYY.MM.DD. "02032009" at offset 3 becomes
        // "2009.03.02" (year from 7, month from 5, day from 3); the to date is read the same way
        // from offset 12.
        QCOMPARE(lines[2],
                 "Wydruk od: " + f.substr(7, 4) + "." + f.substr(5, 2) + "." + f.substr(3, 2));
        QCOMPARE(lines[3],
                 "Wydruk do: " + f.substr(16, 4) + "." + f.substr(14, 2) + "." + f.substr(12, 2));
    }
    QCOMPARE(Recognise(lines.back()).kind, numbers.isEmpty() ? Kind::NoData : Kind::EndOfData);
    if (numbers.isEmpty()) {
        // With no records the answer is the four header lines and the no-data line.
        QCOMPARE(lines.size(), std::size_t{5});
        QCOMPARE(lines.back(), tav::cp1250::FromUtf8("        Brak zgrzewów w podanym okresie"));
    }
}

void TestSimLogic::frameAnswers() {
    Welder welder(SmallStore(), Language::Czech);
    welder.SetDownloadTime("2009.05.04 12:00");
    const Faults none;
    // TZA answers "ZGRZ", TZB the short type line, and TZF the record count as four digits: 5
    // records give "0005".
    QCOMPARE(Joined(welder.Answer(Frame("TZAXXXXXXXXXXXXXXXXXXXXX"), none)),
             std::string("ZGRZ\r\n"));
    QCOMPARE(Joined(welder.Answer(Frame("TZBXXXXXXXXXXXXXXXXXXXXX"), none)),
             ShortTypeLine(Language::Czech) + "\r\n");
    QCOMPARE(Joined(welder.Answer(Frame("TZFXXXXXXXXXXXXXXXXXXXXX"), none)),
             std::string("0005\r\n"));

    // The memory dump: the dump lines, then the byte 26 on its own.
    const Reply dump = welder.Answer(Frame("TZKXXXXXXXX-XXXXXXXXXXXX"), none);
    QVERIFY(dump.bulk);
    QCOMPARE(dump.pieces.back(), std::string(1, '\x1A'));
    // The dump for five records comes as nine pieces. The last is byte 26 alone, and the one
    // before it still ends in CR LF.
    QCOMPARE(dump.pieces.size(), std::size_t{2 + 5 + 1 + 1});
    QVERIFY(dump.pieces[dump.pieces.size() - 2].ends_with("\r\n"));

    // "TZC" as text: the same lines as the table answer, each with CR LF.
    std::string table;
    for (const std::string& l : TableAnswer(SmallStore(), Language::Czech, "2009.05.04 12:00")) {
        table += l + "\r\n";
    }
    // The TZC text answer must equal the table lines of the same memory and language, each
    // followed by CR LF.
    QCOMPARE(Joined(welder.Answer(Frame("TZCXXXXXXXX-XXXXXXXXXXXX"), none)), table);

    // Unknown frames get nothing.
    QVERIFY(welder.Answer(Frame("TZQXXXXXXXXXXXXXXXXXXXXX"), none).pieces.empty());
    QVERIFY(welder.Answer(Frame("HELLOXXXXXXXXXXXXXXXXXXX"), none).pieces.empty());

    // Erase: acknowledged, and the memory is empty afterwards.
    QCOMPARE(Joined(welder.Answer(Frame("TZERASEXXXX-XXXXXXXXXXXX"), none)), std::string("OK\r\n"));
    QVERIFY(welder.Records().empty());
    // After the erase the count is "0000". The table answer for the empty memory ends in NoData,
    // even with "x" as the download time.
    QCOMPARE(Joined(welder.Answer(Frame("TZFXXXXXXXXXXXXXXXXXXXXX"), none)),
             std::string("0000\r\n"));
    QCOMPARE(Recognise(TableAnswer(welder.Records(), Language::Czech, "x").back()).kind,
             Kind::NoData);
}

void TestSimLogic::contentFaults_data() {
    QTest::addColumn<Faults>("faults");
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("erased");  // memory empty afterwards

    // `f` is reused from row to row. Each group starts with `f = {}` so earlier faults do not
    // carry over; rows within a group change only the one setting they test.
    Faults f;
    // A silent welder sends nothing, and its erase leaves the memory as it was.
    f.silent = true;
    QTest::newRow("silent identify") << f << "TZAXXXXXXXXXXXXXXXXXXXXX" << QByteArray() << false;
    QTest::newRow("silent erase does nothing")
        << f << "TZERASEXXXX-XXXXXXXXXXXX" << QByteArray() << false;
    f = {};
    f.noTypeLine = true;
    // Without the type line TZA is still answered, but TZB gets nothing.
    QTest::newRow("no type line: identifies")
        << f << "TZAXXXXXXXXXXXXXXXXXXXXX" << QByteArray("ZGRZ\r\n") << false;
    QTest::newRow("no type line") << f << "TZBXXXXXXXXXXXXXXXXXXXXX" << QByteArray() << false;
    f = {};
    // countDelta is added to the true count: 5 + 37 gives "0042", and 5 − 9 would be −4, so the
    // count is held at "0000".
    f.countDelta = 37;
    QTest::newRow("count too high")
        << f << "TZFXXXXXXXXXXXXXXXXXXXXX" << QByteArray("0042\r\n") << false;
    f.countDelta = -9;
    QTest::newRow("count kept at 0")
        << f << "TZFXXXXXXXXXXXXXXXXXXXXX" << QByteArray("0000\r\n") << false;
    f = {};
    // rawReply sends exactly the given bytes for the command, even when they are malformed: a
    // letter among the digits, LF before CR, or no LF at all.
    f.rawReply["TZF"] = "12A4\r\n";
    QTest::newRow("raw count 12A4")
        << f << "TZFXXXXXXXXXXXXXXXXXXXXX" << QByteArray("12A4\r\n") << false;
    f.rawReply["TZF"] = "0042\n\r";
    QTest::newRow("raw count LF CR")
        << f << "TZFXXXXXXXXXXXXXXXXXXXXX" << QByteArray("0042\n\r") << false;
    f.rawReply["TZF"] = "0042\r";
    QTest::newRow("raw count 5 bytes")
        << f << "TZFXXXXXXXXXXXXXXXXXXXXX" << QByteArray("0042\r") << false;
    f = {};
    // A raw reply to the erase changes only the bytes sent; the memory is still erased.
    f.rawReply["TZERASE"] = "OK\n\r";
    QTest::newRow("raw erase LF CR still erases")
        << f << "TZERASEXXXX-XXXXXXXXXXXX" << QByteArray("OK\n\r") << true;
    f = {};
    // The erase is acknowledged in lower case, and the memory is still erased.
    f.lowerCaseErase = true;
    QTest::newRow("lower-case erase")
        << f << "TZERASEXXXX-XXXXXXXXXXXX" << QByteArray("ok\r\n") << true;
    f = {};
    // answerAs answers a frame as another command. TZA answered as TZERASE replies "OK" and
    // empties the memory.
    f.answerAs["TZF"] = "TZA";
    QTest::newRow("count answered as identify")
        << f << "TZFXXXXXXXXXXXXXXXXXXXXX" << QByteArray("ZGRZ\r\n") << false;
    f = {};
    f.answerAs["TZA"] = "TZERASE";
    QTest::newRow("identify answered by erasing")
        << f << "TZAXXXXXXXXXXXXXXXXXXXXX" << QByteArray("OK\r\n") << true;
}

void TestSimLogic::contentFaults() {
    QFETCH(Faults, faults);
    QFETCH(QString, frame);
    QFETCH(QByteArray, reply);
    QFETCH(bool, erased);
    // The welder is built without a language. The replies these rows check are not language text.
    Welder welder(SmallStore());
    QCOMPARE(QByteArray::fromStdString(Joined(welder.Answer(Frame(frame.toStdString()), faults))),
             reply);
    QCOMPARE(welder.Records().empty(), erased);
}

void TestSimLogic::frameAssembler_data() {
    QTest::addColumn<QByteArrayList>("chunks");
    QTest::addColumn<QStringList>("frames");
    // `a` and `f` are whole frames with CR LF, and the assembler is expected to return them with
    // their CR LF.
    const QByteArray a = "TZAXXXXXXXXXXXXXXXXXXXXX\r\n";
    const QByteArray f = "TZFXXXXXXXXXXXXXXXXXXXXX\r\n";
    // Two frames in one chunk come out as two frames, in order.
    QTest::newRow("two frames") << QByteArrayList{a + f} << QStringList{a, f};
    // One chunk per byte: the assembler must keep partial input between Feed calls.
    QTest::newRow("byte by byte") << [&] {
        QByteArrayList bytes;
        for (const char c : a) {
            bytes << QByteArray(1, c);
        }
        return bytes;
    }() << QStringList{a};
    // A line of control bytes ending in CR LF is dropped, and the frame after it is kept.
    QTest::newRow("garbage line first") << QByteArrayList{"\x01zz\x7f\r\n", f} << QStringList{f};
    // Stray bytes in front of a frame on the same line do not stop the frame from being taken.
    QTest::newRow("garbage glued in front") << QByteArrayList{"\x13\x11" "abc" + a}
                                            << QStringList{a};
    // The broken fragment runs into the next line, and only the whole frame at that line's end
    // comes out.
    QTest::newRow("broken frame, then a whole one")
        << QByteArrayList{"TZAXXXX", f} << QStringList{f};
    // A line ended by LF alone gives no frame, and the next proper frame is still found.
    QTest::newRow("LF without CR")
        << QByteArrayList{"TZAXXXXXXXXXXXXXXXXXXXXX\n", f} << QStringList{f};
    // Fewer than 24 characters before CR LF give no frame.
    QTest::newRow("short line") << QByteArrayList{"TZA\r\n"} << QStringList{};
    // 9000 bytes with no line end do not stop the frame that follows.
    QTest::newRow("long garbage without line end")
        << QByteArrayList{QByteArray(9000, 'q'), a} << QStringList{a};
}

void TestSimLogic::frameAssembler() {
    QFETCH(QByteArrayList, chunks);
    QFETCH(QStringList, frames);
    FrameAssembler assembler;
    QStringList got;
    for (const QByteArray& chunk : chunks) {
        for (const std::string& frame : assembler.Feed(chunk.toStdString())) {
            // fromLatin1 maps each byte to one character, so the comparison is byte for byte.
            got << QString::fromLatin1(frame);
        }
    }
    QCOMPARE(got, frames);
}

// PlanDelivery turns a reply and its faults into steps, each a write of bytes, a pause of some
// milliseconds, or a hang-up.
void TestSimLogic::deliveryPlan() {
    using K = DeliveryStep::Kind;
    Reply bulk;
    bulk.bulk = true;
    bulk.pieces = {"L1\r\n", "L2\r\n", "L3\r\n", "L4\r\n"};
    Reply shortReply;
    shortReply.pieces = {"ZGRZ\r\n"};
    // A fixed seed makes any random choice in the plans the same on every run.
    std::mt19937 rng(7);
    auto describe = [](const std::vector<DeliveryStep>& steps) {
        QStringList out;
        for (const DeliveryStep& s : steps) {
            out << (s.kind == K::Write   ? QString::fromStdString(s.bytes).trimmed()
                    : s.kind == K::Pause ? QString("pause %1").arg(s.ms)
                                         : QString("hang-up"));
        }
        return out.join(' ');
    };

    // Without faults, each piece is one write, in order.
    QCOMPARE(describe(PlanDelivery(bulk, Faults{}, rng)), QString("L1 L2 L3 L4"));
    Faults f;
    // A 1500 ms pause comes after the second line, before the third.
    f.stallAfterLine = 2;
    f.stallMs = 1500;
    QCOMPARE(describe(PlanDelivery(bulk, f, rng)), QString("L1 L2 pause 1500 L3 L4"));
    f.stallAfterLine = 4;  // after the last line: nothing follows, no pause
    QCOMPARE(describe(PlanDelivery(bulk, f, rng)), QString("L1 L2 L3 L4"));
    f = {};
    // The hang-up takes the place of everything after the third line. With 0 it comes before any
    // line is written.
    f.hangUpAfterLine = 3;
    QCOMPARE(describe(PlanDelivery(bulk, f, rng)), QString("L1 L2 L3 hang-up"));
    f.hangUpAfterLine = 0;
    QCOMPARE(describe(PlanDelivery(bulk, f, rng)), QString("hang-up"));
    // Delivery faults leave the short answers alone.
    f.stallAfterLine = 0;
    f.stallMs = 900;
    f.overlongAfterLine = 0;
    QCOMPARE(describe(PlanDelivery(shortReply, f, rng)), QString("ZGRZ"));

    f = {};
    // After the first line comes one line of 10001 '#' and CR LF: the four lines plus this one
    // make five steps.
    f.overlongAfterLine = 1;
    f.overlongLength = 10001;
    const auto overlong = PlanDelivery(bulk, f, rng);
    QCOMPARE(overlong.size(), std::size_t{5});
    QCOMPARE(overlong[1].bytes, std::string(10001, '#') + "\r\n");

    // Garbage lines between the lines; never a line end or byte 26 inside.
    f = {};
    // A 40-byte garbage line with CR LF follows each of the first three lines, never the last: 4 +
    // 3 = 7 steps, with the garbage at 1, 3 and 5.
    f.garbageLineLength = 40;
    const auto garbage = PlanDelivery(bulk, f, rng);
    QCOMPARE(garbage.size(), std::size_t{7});
    for (const std::size_t i : {1, 3, 5}) {
        const std::string& g = garbage[i].bytes;
        QCOMPARE(g.size(), std::size_t{42});
        QVERIFY(g.ends_with("\r\n"));
        const std::string body = g.substr(0, 40);
        QVERIFY(body.find_first_of(std::string("\r\n\x1A", 3)) == std::string::npos);
        // No garbage line may be recognised as any kind of line.
        QCOMPARE(Recognise(body).kind, Kind::Other);
    }
    // Garbage in front: short answers too, glued to the first line.
    f = {};
    // Three garbage bytes go in the same write as "ZGRZ\r\n": 3 + 6 = 9 bytes in one step.
    f.garbagePrefix = 3;
    const auto prefixed = PlanDelivery(shortReply, f, rng);
    QCOMPARE(prefixed.size(), std::size_t{1});
    QCOMPARE(prefixed[0].bytes.size(), std::size_t{9});
    QVERIFY(prefixed[0].bytes.ends_with("ZGRZ\r\n"));
}

// The two faults of a welder that does not stop: a runaway table answer
// (more records than the memory holds and the count says, then the closing
// line) and a bulk answer that is one line without an end.
void TestSimLogic::runawayAndEndlessLine() {
    Welder welder(SmallStore(), Language::English);
    welder.SetDownloadTime("2009.05.04 12:00");
    std::mt19937 rng(3);
    // Sends a frame's answer through PlanDelivery and collects the bytes of every step, each
    // repeated `times` times.
    const auto sent = [&](const Faults& f, std::string_view frame) {
        std::string all;
        for (const DeliveryStep& s : PlanDelivery(welder.Answer(Frame(frame), f), f, rng)) {
            for (std::uint64_t i = 0; i < s.times; ++i) {
                all += s.bytes;
            }
        }
        return all;
    };
    // Splits the bytes at each CR LF; anything after the last CR LF is dropped.
    const auto lines = [](const std::string& all) {
        std::vector<std::string> out;
        std::size_t start = 0;
        for (std::size_t end = all.find("\r\n"); end != std::string::npos;
             end = all.find("\r\n", start)) {
            out.push_back(all.substr(start, end - start));
            start = end + 2;
        }
        return out;
    };

    // The runaway answer holds the five records plus `extra` more, and still ends with the
    // end-of-data line.
    for (const std::size_t extra : {std::size_t{3}, std::size_t{12}}) {
        Faults runaway;
        runaway.runawayRecords = extra;
        const std::vector<std::string> table = lines(sent(runaway, "TZCXXXXXXXX-XXXXXXXXXXXX"));
        const std::vector<Kind> kinds = KindsOf(table);
        QCOMPARE(std::count(kinds.begin(), kinds.end(), Kind::Record),
                 static_cast<long>(SmallStore().size() + extra));
        QCOMPARE(kinds.back(), Kind::EndOfData);
        // The count stays what the memory holds.
        QCOMPARE(sent(runaway, "TZFXXXXXXXXXXXXXXXXXXXXX"), std::string("0005\r\n"));
    }
    // The memory dump does not run away.
    Faults runaway;
    runaway.runawayRecords = 50;
    // With 50 runaway records, the memory dump is byte for byte the same as without any fault.
    QCOMPARE(sent(runaway, "TZKXXXXXXXX-XXXXXXXXXXXX"), sent(Faults{}, "TZKXXXXXXXX-XXXXXXXXXXXX"));

    for (const std::size_t length : {std::size_t{100}, std::size_t{10000}}) {
        Faults endless;
        // Each bulk answer becomes exactly `length` bytes with no CR, LF or byte 26 in them, so it
        // never ends as a line or as a dump.
        endless.endlessLineBytes = length;
        for (const std::string_view frame :
             {"TZCXXXXXXXX-XXXXXXXXXXXX", "TZKXXXXXXXX-XXXXXXXXXXXX"}) {
            const std::string all = sent(endless, frame);
            QCOMPARE(all.size(), length);
            QVERIFY(all.find_first_of(std::string("\r\n\x1A", 3)) == std::string::npos);
        }
        // Short answers stay as they are.
        QCOMPARE(sent(endless, "TZAXXXXXXXXXXXXXXXXXXXXX"), std::string("ZGRZ\r\n"));
    }
}

void TestSimLogic::generatedRecords() {
    GeneratorOptions options;
    options.count = 600;
    options.sites = 11;
    options.seed = 5;
    const RecordStore store = GenerateRecords(options);
    QCOMPARE(store.size(), std::size_t{600});
    // The same options give the same store, and a different seed gives a different one.
    QCOMPARE(GenerateRecords(options), store);
    options.seed = 6;
    QVERIFY(GenerateRecords(options) != store);

    std::set<std::string> sites;
    DateKey last = 0;
    const DateKey lastDay = 20090430;  // 60 days from 2009-03-02
    for (const FusionRecord& r : store) {
        sites.insert(r.siteId);
        QVERIFY(!r.siteId.empty() && r.siteId.size() <= 4);
        // Ascending dates within the range.
        const auto key = ParseDotDate(r.fields[kDate]);
        // Dates are YYYYMMDD numbers such as 20090302. Equal dates may follow each other, so the
        // order is only never falling.
        QVERIFY(key && *key >= last && *key >= 20090302 && *key <= lastDay);
        last = *key;
        // Fields are plain ASCII that fits its slice.
        for (std::size_t f = 0; f < kFieldCount; ++f) {
            QVERIFY(r.fields[f].size() <= static_cast<std::size_t>(kFieldSlices[f].width));
            for (const char c : r.fields[f]) {
                QVERIFY(static_cast<unsigned char>(c) >= 0x20 &&
                        static_cast<unsigned char>(c) < 0x80);
            }
        }
        // The evaluation must be found within "+-123", for example "+" or "2".
        QVERIFY(std::string("+-123").find(r.fields[kEvaluation]) != std::string::npos);
        // Never mistaken for a type line.
        QCOMPARE(Recognise(RecordLine(r)).kind, Kind::Record);
    }
    // Asking for 11 sites gives 11 distinct site IDs.
    QCOMPARE(sites.size(), std::size_t{11});
    // Polish letters occur in the site IDs only.
    QVERIFY(sites.count(tav::cp1250::FromUtf8("ŁASK")) == 1);
}

void TestSimLogic::recordFileRoundTrip() {
    const std::string text = FormatRecordText(SmallStore());
    // The process ID in the name keeps parallel test runs from sharing the file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("tavelin-records-" + std::to_string(getpid())))
            .string();
    std::string crlf;  // the same file with CR LF line ends and a comment
    crlf = "# written on a Windows machine\r\n\r\n";
    for (const char c : text) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    QVERIFY(file != nullptr);
    QCOMPARE(std::fwrite(crlf.data(), 1, crlf.size(), file), crlf.size());
    std::fclose(file);
    // Loading skips the comment and the blank line and drops each CR, so the store equals the
    // small one.
    const RecordStore loaded = LoadRecordFile(path);
    std::filesystem::remove(path);
    QCOMPARE(loaded, SmallStore());
    QCOMPARE(ParseRecordText(text), SmallStore());
    // The file has been removed, so loading it now throws RecordFileError.
    QVERIFY_THROWS_EXCEPTION(RecordFileError, LoadRecordFile(path));  // gone now

    // Blanks around fields are dropped; a bare "site" ends the site.
    const RecordStore spaced = ParseRecordText(
        "site  B-12 \n 2009.03.15 ; 07:42;1;12;A;ZKP;M 110;39.5;39.4;120;120;10;10;21;1.25;+\n"
        "site\n2009.03.16;07:42;1;13;A;ZKP;M 110;39.5;39.4;120;120;10;10;21;1.25;-\n");
    // Two records result. "site  B-12 " is trimmed to "B-12", the blanks around the date and time
    // go, and a bare "site" line returns to no site.
    QCOMPARE(spaced.size(), std::size_t{2});
    QCOMPARE(spaced[0].siteId, std::string("B-12"));
    QCOMPARE(spaced[0].fields[kDate], std::string("2009.03.15"));
    QCOMPARE(spaced[0].fields[kTime], std::string("07:42"));
    QCOMPARE(spaced[1].siteId, std::string());
}

void TestSimLogic::recordFileErrors_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("message");
    const QByteArray good = "2009.03.15;07:42;1;12;A;ZKP;M 110;39.5;39.4;120;120;10;10;21;1.25;+\n";
    QTest::newRow("15 fields") << QByteArray(
                                      "# c\n2009.03.15;07:42;1;12;A;ZKP;M 110;39.5;39.4;"
                                      "120;120;10;10;21;1.25\n")
                               << "f:2: a record needs 16 fields separated by ';', found 15";
    // A 17th field is reported as soon as there are more than 16.
    QTest::newRow("17 fields") << QByteArray(good).replace("+\n", "+;x\n")
                               << "f:1: more than 16 fields";
    // The second line's "139.5" is five characters in a four-wide field; the first line passes.
    QTest::newRow("too wide") << good + QByteArray(good).replace("39.5", "139.5")
                              << "f:2: field 8 (voltage set) is wider than 4 characters";
    // A date in DD.MM.YYYY order and a month of 13 both fail the YYYY.MM.DD check.
    QTest::newRow("date order") << QByteArray(good).replace("2009.03.15", "15.03.2009")
                                << "f:1: the date is not YYYY.MM.DD";
    QTest::newRow("month 13") << QByteArray(good).replace("2009.03.15", "2009.13.15")
                              << "f:1: the date is not YYYY.MM.DD";
    // A nine-byte site ID goes beyond the eight bytes the file accepts.
    QTest::newRow("long site ID") << "site ABCDEFGHI\n" + good
                                  << "f:1: site ID is longer than 8 bytes";
    // Byte 26 inside the manufacturer field is refused as a control byte.
    QTest::newRow("control byte") << QByteArray(good).replace("ZKP", "Z\x1AP")
                                  << "f:1: field 6 (manufacturer) holds a control byte";
}

void TestSimLogic::recordFileErrors() {
    QFETCH(QByteArray, text);
    QFETCH(QString, message);
    // The row passes only if the text is refused with a RecordFileError; if ParseRecordText
    // returns, QFAIL ends the test.
    try {
        ParseRecordText(text.toStdString(), "f");
        QFAIL("no error");
    } catch (const RecordFileError& e) {
        QCOMPARE(QString::fromStdString(e.what()), message);
    }
}

QTEST_APPLESS_MAIN(TestSimLogic)
#include "test_sim_logic.moc"
