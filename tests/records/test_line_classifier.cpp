// The line classifier: which rule takes a welder line, in rule order, with
// lines that end before a tested position, and what it cuts out of site and
// record lines.
#include <QtTest>

#include "LineSamples.h"
#include "core/records/LineClassifier.h"

using tav::records::ClassifyRecordLine;
using tav::records::LineKind;
using tav::test::Marked;
using tav::test::RecordWith;
using tav::test::View;

// Registers LineKind with Qt's metatype system, so that the data rows can carry it in a QFETCH
// column and QCOMPARE can print it.
Q_DECLARE_METATYPE(tav::records::LineKind)

class TestLineClassifier : public QObject {
    Q_OBJECT

  private slots:
    void kindAndLanguage_data();
    void kindAndLanguage();
    void siteId_data();
    void siteId();
    void recordSlices_data();
    void recordSlices();
    void trimLeadingBlanks_data();
    void trimLeadingBlanks();
};

// Each row pairs a line with the kind it must get and the language number the classifier reports.
// -1 means no language, and the row names give 0 Polish, 1 English, 2 Czech and 3 Romanian. The
// type rule takes any of the tested characters at 32, 34 or 36, but it reports a language only
// when the matching character at 12 agrees.
void TestLineClassifier::kindAndLanguage_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<LineKind>("kind");
    QTest::addColumn<int>("language");

    // The shared sample is copied byte for byte from its data() and size(), because the rows hold
    // QByteArray.
    const QByteArray record(tav::test::kRecordLine.data(),
                            static_cast<qsizetype>(tav::test::kRecordLine.size()));

    // Type lines: each language test, and type tests that find no language.
    QTest::newRow("type polish") << Marked(40, {{34, 'a'}, {12, 'g'}}) << LineKind::TypeLine << 0;
    QTest::newRow("type english") << Marked(40, {{34, 'x'}, {12, 'e'}}) << LineKind::TypeLine << 1;
    QTest::newRow("type czech") << Marked(40, {{32, 'c'}, {12, 'd'}}) << LineKind::TypeLine << 2;
    QTest::newRow("type romanian") << Marked(40, {{36, 't'}, {12, 't'}}) << LineKind::TypeLine << 3;
    // The characters at 34 and 12 belong to different languages, so the line is still a type line,
    // but it has no language.
    QTest::newRow("type, 'a' at 34 but 'e' at 12")
        << Marked(40, {{34, 'a'}, {12, 'e'}}) << LineKind::TypeLine << -1;
    QTest::newRow("type, 'x' at 34 but 'g' at 12")
        << Marked(40, {{34, 'x'}, {12, 'g'}}) << LineKind::TypeLine << -1;
    QTest::newRow("type, 't' at 36 only") << Marked(37, {{36, 't'}}) << LineKind::TypeLine << -1;
    // 'a' at 34 with 'd' at 12 fails the Polish test, and the Czech pair of 'c' at 32 and 'd' at
    // 12 then decides, which gives 2.
    QTest::newRow("type, later language test holds")
        << Marked(40, {{34, 'a'}, {32, 'c'}, {12, 'd'}}) << LineKind::TypeLine << 2;
    // Position 34 is the last character of a 35-long line, so it is still tested; the 34-long row
    // at the end of the table fails for that reason.
    QTest::newRow("type, exactly 35 long")
        << Marked(35, {{34, 'x'}, {12, 'e'}}) << LineKind::TypeLine << 1;

    // A record line carrying a type character is taken by the type rule.
    QTest::newRow("record with 'a' at 34") << RecordWith({{34, 'a'}}) << LineKind::TypeLine << -1;
    QTest::newRow("record with 'x' at 34") << RecordWith({{34, 'x'}}) << LineKind::TypeLine << -1;
    QTest::newRow("record with 'c' at 32") << RecordWith({{32, 'c'}}) << LineKind::TypeLine << -1;
    QTest::newRow("record with 't' at 36") << RecordWith({{36, 't'}}) << LineKind::TypeLine << -1;

    // 'D' or 'P' at 0 with 'T' or 'I' at 2 marks the download time, and the character between them
    // is not looked at, as "PxI" shows.
    QTest::newRow("download time D T") << QByteArray("D T") << LineKind::DownloadTime << -1;
    QTest::newRow("download time P I")
        << QByteArray("PxI 01.03.2008") << LineKind::DownloadTime << -1;
    QTest::newRow("D with 'X' at 2") << QByteArray("DXX") << LineKind::Other << -1;

    // A period line is told by its first character and one later position that moves with it: 7
    // after W, 9 after S and E, and 10 or 5 after T.
    QTest::newRow("period start W o")
        << Marked(8, {{0, 'W'}, {7, 'o'}}) << LineKind::PeriodStart << -1;
    QTest::newRow("period start S d")
        << Marked(10, {{0, 'S'}, {9, 'd'}}) << LineKind::PeriodStart << -1;
    QTest::newRow("period start T e")
        << Marked(11, {{0, 'T'}, {10, 'e'}}) << LineKind::PeriodStart << -1;
    QTest::newRow("period start T o")
        << Marked(6, {{0, 'T'}, {5, 'o'}}) << LineKind::PeriodStart << -1;
    // Rule 3 comes before rule 4.
    QTest::newRow("T e and T d: start")
        << Marked(11, {{0, 'T'}, {10, 'e'}, {5, 'd'}}) << LineKind::PeriodStart << -1;
    // The end pairs use the same positions as the start pairs: 'd' instead of 'o' after W at 7,
    // 't' after E at 9, 'a' after T at 10 and 'd' after T at 5.
    QTest::newRow("period end W d") << Marked(8, {{0, 'W'}, {7, 'd'}}) << LineKind::PeriodEnd << -1;
    QTest::newRow("period end E t")
        << Marked(10, {{0, 'E'}, {9, 't'}}) << LineKind::PeriodEnd << -1;
    QTest::newRow("period end T a")
        << Marked(11, {{0, 'T'}, {10, 'a'}}) << LineKind::PeriodEnd << -1;
    QTest::newRow("period end T d") << Marked(6, {{0, 'T'}, {5, 'd'}}) << LineKind::PeriodEnd << -1;
    QTest::newRow("W with 'x' at 7") << Marked(8, {{0, 'W'}, {7, 'x'}}) << LineKind::Other << -1;

    // A site line is known by its first two characters alone, "Nu", "Co" or "Ci"; "Na" shares only
    // the first of them.
    QTest::newRow("site Nu") << QByteArray("Numer budowy: 0001") << LineKind::Site << -1;
    QTest::newRow("site Co") << QByteArray("Construction site: 0001") << LineKind::Site << -1;
    QTest::newRow("site Ci") << QByteArray("Cislo stavby: 0001") << LineKind::Site << -1;
    QTest::newRow("Na is no site") << QByteArray("Nazwa: 0001") << LineKind::Other << -1;

    // A record line needs '.' at 8, so the 9-long "|1234.67." is the shortest line accepted and
    // the 7-long cut further down is not.
    QTest::newRow("record") << record << LineKind::Record << -1;
    QTest::newRow("record without '.' at 8") << RecordWith({{8, '-'}}) << LineKind::Other << -1;
    QTest::newRow("record, shortest") << QByteArray("|1234.67.") << LineKind::Record << -1;

    // End of data is tested at 1 ('L' or 'E') and at 3 ('G' or 'P'). The characters at 0 and 2 are
    // free, as "*E*P*" shows.
    QTest::newRow("end of data L G") << QByteArray(" L G") << LineKind::EndOfData << -1;
    QTest::newRow("end of data E P") << QByteArray("*E*P*") << LineKind::EndOfData << -1;
    QTest::newRow("end of data L P") << QByteArray(" L P") << LineKind::EndOfData << -1;
    QTest::newRow("end of data E G") << QByteArray(" E G") << LineKind::EndOfData << -1;

    // The no-data rule pairs positions 11 and 16, so a line needs at least 17 characters; 'k'
    // needs 'z', and 'k' with 'n' fails.
    QTest::newRow("no data k z") << Marked(17, {{11, 'k'}, {16, 'z'}}) << LineKind::NoData << -1;
    QTest::newRow("no data l n") << Marked(17, {{11, 'l'}, {16, 'n'}}) << LineKind::NoData << -1;
    QTest::newRow("no data d d") << Marked(17, {{11, 'd'}, {16, 'd'}}) << LineKind::NoData << -1;
    QTest::newRow("no data c o") << Marked(17, {{11, 'c'}, {16, 'o'}}) << LineKind::NoData << -1;
    QTest::newRow("k with 'n' at 16")
        << Marked(17, {{11, 'k'}, {16, 'n'}}) << LineKind::Other << -1;

    // Tested positions at or past the end of the line fail.
    QTest::newRow("empty") << QByteArray() << LineKind::Other << -1;
    // Each short line has the rule's first character but ends before its next tested position, so
    // it falls through to Other and is not read past its end.
    QTest::newRow("D alone") << QByteArray("D") << LineKind::Other << -1;
    QTest::newRow("D, 2 past the end") << QByteArray("DI") << LineKind::Other << -1;
    QTest::newRow("T, 5 past the end") << QByteArray("Tabc") << LineKind::Other << -1;
    QTest::newRow("N alone") << QByteArray("N") << LineKind::Other << -1;
    QTest::newRow("record cut before 8") << QByteArray("|1234.6") << LineKind::Other << -1;
    QTest::newRow(" L, 3 past the end") << QByteArray(" L ") << LineKind::Other << -1;
    QTest::newRow("k at 11, 16 past the end") << Marked(16, {{11, 'k'}}) << LineKind::Other << -1;
    QTest::newRow("34 past the end") << Marked(34, {{12, 'g'}}) << LineKind::Other << -1;
}

// The classifier returns kind and language together. The language is compared as an int so that -1
// covers the case with no language.
void TestLineClassifier::kindAndLanguage() {
    QFETCH(QByteArray, line);
    QFETCH(LineKind, kind);
    QFETCH(int, language);

    const auto classified = ClassifyRecordLine(View(line));
    QCOMPARE(classified.kind, kind);
    QCOMPARE(int(classified.language), language);
}

// The ID starts two places after the first colon and takes at most four bytes. In "Numer budowy:
// 12345" the colon is at 12, so the ID is bytes 14 to 17, "1234". With no colon the start is 1, so
// "Nu 0815" gives "u 08". A line that ends at or before the start gives an empty ID.
void TestLineClassifier::siteId_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("id");

    QTest::newRow("blank and five after the colon")
        << QByteArray("Numer budowy: 12345") << QByteArray("1234");
    QTest::newRow("ID right after the colon")
        << QByteArray("Numer budowy:12345") << QByteArray("2345");
    QTest::newRow("two after the colon") << QByteArray("Numer budowy: 7") << QByteArray("7");
    QTest::newRow("one after the colon") << QByteArray("Numer budowy: ") << QByteArray();
    QTest::newRow("colon last") << QByteArray("Numer budowy:") << QByteArray();
    QTest::newRow("first colon counts") << QByteArray("Constr. site: 1:23") << QByteArray("1:23");
    QTest::newRow("no colon") << QByteArray("Nu 0815") << QByteArray("u 08");
    QTest::newRow("no colon, two long") << QByteArray("Co") << QByteArray("o");
    // Four of the five bytes above 0x7f are copied exactly as they are, with no conversion.
    QTest::newRow("Windows-1250 bytes kept")
        << QByteArray("Cislo stavby: \xA5\xB3\x9C\xBF\xE6") << QByteArray("\xA5\xB3\x9C\xBF");
}

// Every row must still be classified as a site line, since each starts with Nu, Co or Ci.
void TestLineClassifier::siteId() {
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, id);

    const auto classified = ClassifyRecordLine(View(line));
    QCOMPARE(classified.kind, LineKind::Site);
    QCOMPARE(QByteArray::fromStdString(classified.siteId), id);
}

// Each field has a fixed start and length, and the list gives columns 1 to 16 in order. Column 1
// takes positions 1 to 10 and column 9 starts at 49, which is why a 50-long line leaves "3" in
// column 9 and nothing after it.
void TestLineClassifier::recordSlices_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QList<QByteArray>>("cells");  // columns 1..16

    const QByteArray record(tav::test::kRecordLine.data(),
                            static_cast<qsizetype>(tav::test::kRecordLine.size()));
    const QList<QByteArray> full = {"2008.03.01", "14:25", "07",   "0123", "A",   "FRIA",
                                    "D110 KOLAN", "39.5",  "39.6", "100",  "101", "15",
                                    "14",         "+20",   "1.25", " +"};
    QTest::newRow("full") << record << full;
    QTest::newRow("longer than 79: nothing past 78")
        << record + QByteArray(" 99 trailing text") << full;

    // A 78-long line ends at position 77, so column 16, which otherwise also takes position 78,
    // keeps only its first character, a blank.
    QList<QByteArray> cut78 = full;
    cut78[15] = " ";
    QTest::newRow("78 long: last field shortened") << record.left(78) << cut78;

    QList<QByteArray> cut50 = {"2008.03.01", "14:25", "07", "0123", "A", "FRIA",
                               "D110 KOLAN", "39.5",  "3",  "",     "",  "",
                               "",           "",      "",   ""};
    QTest::newRow("ends inside column 9") << record.left(50) << cut50;

    // A 9-long line reaches only positions 1 to 8 of column 1, so that column holds "2008.03." and
    // the other fifteen columns stay empty.
    QList<QByteArray> cut9(16);
    cut9[0] = "2008.03.";
    QTest::newRow("shortest record line") << record.left(9) << cut9;

    // Characters between the fields are never examined or copied.
    QByteArray separators = record;
    // These are the positions between the fields, from 11 after column 1 to 76 before column 16.
    // Overwriting all of them with '#' must leave every field unchanged.
    for (int pos : {11, 17, 20, 25, 27, 43, 48, 53, 57, 61, 64, 67, 71, 76}) {
        separators[pos] = '#';
    }
    QTest::newRow("separators ignored") << separators << full;
}

// Column 0 stays empty for every record line here; only columns 1 onward are cut from the line.
void TestLineClassifier::recordSlices() {
    QFETCH(QByteArray, line);
    QFETCH(QList<QByteArray>, cells);

    const auto classified = ClassifyRecordLine(View(line));
    QCOMPARE(classified.kind, LineKind::Record);
    QVERIFY(classified.cells[0].empty());
    // kColumnCount bounds the loop, so the 16-entry list must cover every column after the first.
    for (int col = 1; col < tav::records::kColumnCount; ++col) {
        QCOMPARE(QByteArray::fromStdString(classified.cells[static_cast<std::size_t>(col)]),
                 cells[col - 1]);
    }
}

// Blanks, tabs and control bytes such as 0x01 and 0x1f before the first other byte are removed.
// Everything from that byte on is kept, the trailing blank included, and an all-blank line becomes
// empty.
void TestLineClassifier::trimLeadingBlanks_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("trimmed");

    QTest::newRow("blanks and controls") << QByteArray(
                                                "  \t\x01\x1f"
                                                "Zgrzewarka ZE-1 ")
                                         << QByteArray("Zgrzewarka ZE-1 ");
    QTest::newRow("nothing to trim") << QByteArray("Welder") << QByteArray("Welder");
    QTest::newRow("only blanks") << QByteArray(" \t ") << QByteArray();
    // Bytes above 0x7f are letters of the code page, not control characters.
    QTest::newRow("Windows-1250 letter first")
        << QByteArray("\xA5\xB3 typ") << QByteArray("\xA5\xB3 typ");
    QTest::newRow("no-break space kept") << QByteArray("\xA0x") << QByteArray("\xA0x");
}

// TrimLeadingBlanks returns a std::string, which is converted back to QByteArray for the
// byte-for-byte comparison.
void TestLineClassifier::trimLeadingBlanks() {
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, trimmed);
    QCOMPARE(QByteArray::fromStdString(tav::records::TrimLeadingBlanks(View(line))), trimmed);
}

// The test gets a main that runs without a GUI application, since the classifier needs no widgets.
QTEST_GUILESS_MAIN(TestLineClassifier)
#include "test_line_classifier.moc"
