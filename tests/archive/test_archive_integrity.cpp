// What verify and check take as evidence, on real SQLite files: only the
// stored bytes of downloads whose chain checks out. A report with one edited
// cell, backed by a forged fusion row (inserted, linked in place of the real
// one or beside it, or the real row rewritten), never matches, the genuine
// report still does, and check names the row the bytes do not give. The
// report's download is found by its header lines even without the index,
// and a result can be shown without any archived value.
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <string>
#include <vector>

#include "core/ArchiveAttacks.h"
#include "core/archive/ArchiveLogic.h"
#include "core/archive/SqliteArchive.h"
#include "pg/DownloadSamples.h"

using namespace tav::archive;
using tav::test::ArchiveAttack;
using tav::test::kArchiveAttacks;

Q_DECLARE_METATYPE(ArchiveAttack)

namespace {

void Tamper(const QString& path, const std::vector<std::string>& statements) {
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    for (const std::string& sql : statements) {
        char* error = nullptr;
        const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
        const QString message = error != nullptr ? QString::fromUtf8(error) : QString();
        sqlite3_free(error);
        if (rc != SQLITE_OK) {
            sqlite3_close(db);
            QFAIL(qPrintable(message + " in " + QString::fromStdString(sql)));
        }
    }
    sqlite3_close(db);
}

std::string Problems(const CheckReport& report) {
    std::string out;
    for (const CheckProblem& p : report.problems) {
        out += std::to_string(p.seq) + " " + std::to_string(p.id) + ": " + p.what + "\n";
    }
    return out;
}

bool Names(const CheckReport& report, const std::string& finding) {
    for (const CheckProblem& p : report.problems) {
        if (p.what.find(finding) != std::string::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace

class ArchiveIntegrityTest : public QObject {
    Q_OBJECT

  private slots:
    void init() { QVERIFY(dir_.isValid()); }

    // The report of download 1 with the achieved voltage of its second row
    // edited, and the archive tampered to back it.
    void forgedReportNeverMatches_data() {
        QTest::addColumn<ArchiveAttack>("attack");
        QTest::addColumn<QString>("finding");
        for (const auto& c : kArchiveAttacks) {
            QTest::newRow(c.name) << c.attack << QString(c.finding);
        }
    }
    void forgedReportNeverMatches() {
        QFETCH(ArchiveAttack, attack);
        QFETCH(QString, finding);
        const QString path = dir_.filePath(QString(QTest::currentDataTag()) + ".sqlite");
        std::vector<std::string> sql;
        ReportToVerify genuine;
        ReportToVerify forged;
        FusionRecord real;
        {
            SqliteArchive a(path.toStdString());
            StoreDownload(a, tav::test::TableDownloadOf(tav::test::SampleRecords(12, 7),
                                                        "2026-01-05T08:00:00.000Z"));
            StoreDownload(a, tav::test::TableDownloadOf(tav::test::SampleRecords(8, 8),
                                                        "2026-01-06T08:00:00.000Z"));
            const StoredDownload d = *a.ShowDownload(1);
            const RebuiltReport rebuilt = RebuildReport(d);
            genuine = {rebuilt.grid, rebuilt.typeLine, rebuilt.downloadTime, rebuilt.periodFrom,
                       rebuilt.periodTo};
            real = d.fusions[1];
            const FusionRecord fake = tav::test::ForgedFusion(real, 9, "41.0");
            QVERIFY(fake.line != real.line);
            forged = genuine;
            forged.grid.SetCell(9, 2, "41.0");
            QVERIFY(VerifyReport(a, genuine).Matches());
            QVERIFY(!VerifyReport(a, forged).Matches());
            QVERIFY(CheckArchive(a).Intact());
            sql = tav::test::AttackSql(attack, tav::test::SqlDialect{}, d.facts.typeLine, real,
                                       fake, 1);
        }
        Tamper(path, sql);

        SqliteArchive a(path.toStdString());
        const VerifyResult result = VerifyReport(a, forged);
        QVERIFY2(!result.Matches(), "the forged report matches");
        QCOMPARE(result.changed.size(), std::size_t{1});
        const VerifyChanged& changed = result.changed.front();
        QCOMPARE(changed.row, 2);
        QCOMPARE(changed.cell.column, 9);
        QCOMPARE(std::string(TrimBlanks(changed.cell.archived)),
                 std::string(TrimBlanks(real.cells[8])));
        QCOMPARE(changed.cell.report, std::string("41.0"));
        QCOMPARE(changed.downloads, std::vector<std::int64_t>{1});
        QVERIFY(result.moved.empty() && result.unknown.empty() && result.missing.empty());
        QCOMPARE(result.reportDownload, std::optional<std::int64_t>(1));

        QVERIFY2(VerifyReport(a, genuine).Matches(), "the genuine report does not match");

        const CheckReport check = CheckArchive(a);
        QVERIFY2(!check.Intact(), "check says intact");
        QVERIFY2(Names(check, finding.toStdString()), Problems(check).c_str());
    }

    // The report's download is found by its header lines, also when the
    // fusion index is gone: a genuine report still matches, a deleted row is
    // missing, a copied row is not in the archive, an emptied report misses
    // every fusion; a header naming no download is said so.
    void reportDownloadByItsHeader() {
        const QString path = dir_.filePath("header.sqlite");
        ReportToVerify genuine;
        {
            SqliteArchive a(path.toStdString());
            StoreDownload(a, tav::test::TableDownloadOf(tav::test::SampleRecords(12, 7),
                                                        "2026-01-05T08:00:00.000Z"));
            const RebuiltReport rebuilt = RebuildReport(*a.ShowDownload(1));
            genuine = {rebuilt.grid, rebuilt.typeLine, rebuilt.downloadTime, rebuilt.periodFrom,
                       rebuilt.periodTo};
        }
        Tamper(path, {"DELETE FROM download_fusions", "DELETE FROM fusions"});
        SqliteArchive a(path.toStdString());
        VerifyResult result = VerifyReport(a, genuine);
        QVERIFY(result.Matches());
        QCOMPARE(result.reportDownload, std::optional<std::int64_t>(1));

        ReportToVerify deleted = genuine;
        deleted.grid.DeleteRows(5, 5);
        result = VerifyReport(a, deleted);
        QVERIFY(!result.Matches());
        QCOMPARE(result.matching, std::size_t{11});
        QCOMPARE(result.missing.size(), std::size_t{1});
        QCOMPARE(result.missing.front().record, 5);
        for (int col = 1; col < tav::records::kColumnCount; ++col) {
            QCOMPARE(result.missing.front().fusion.cells[static_cast<std::size_t>(col - 1)],
                     genuine.grid.Cell(col, 5));
        }

        // A row copied: the copy is no fusion of the archive.
        ReportToVerify copied = genuine;
        copied.grid.SetRowCount(14);
        for (int col = 0; col < tav::records::kColumnCount; ++col) {
            copied.grid.SetCell(col, 13, genuine.grid.Cell(col, 2));
        }
        result = VerifyReport(a, copied);
        QCOMPARE(result.unknown, std::vector<int>{13});
        QCOMPARE(result.matching, std::size_t{12});
        QVERIFY(result.missing.empty());

        ReportToVerify empty = genuine;
        empty.grid.Reset();
        result = VerifyReport(a, empty);
        QCOMPARE(result.rows, std::size_t{0});
        QCOMPARE(result.missing.size(), std::size_t{12});

        ReportToVerify otherTime = genuine;
        otherTime.downloadTime += "1";
        result = VerifyReport(a, otherTime);
        QVERIFY(!result.reportDownload && result.missing.empty());
        const std::string text = VerifyText(result, 1);
        QVERIFY2(text.ends_with("fusions missing from the report cannot be told.\n"), text.c_str());
    }

    // Without archived values (for someone who may only learn whether the
    // report matches and which rows and columns differ), in both languages
    // and both forms, nothing archived is shown; the groups stay.
    void withoutArchivedValues() {
        const QString path = dir_.filePath("public.sqlite");
        SqliteArchive a(path.toStdString());
        StoreDownload(a, tav::test::TableDownloadOf(tav::test::SampleRecords(12, 7),
                                                    "2026-01-05T08:00:00.000Z"));
        const RebuiltReport rebuilt = RebuildReport(*a.ShowDownload(1));
        ReportToVerify report{rebuilt.grid, rebuilt.typeLine, rebuilt.downloadTime,
                              rebuilt.periodFrom, rebuilt.periodTo};
        report.grid.SetCell(9, 2, "41.0");        // a value
        report.grid.SetCell(0, 1, "Renamed");     // a site ID
        report.grid.SetCell(1, 3, "2001.01.01");  // a date
        report.grid.DeleteRows(4, 4);             // a fusion
        const VerifyResult full = VerifyReport(a, report);
        QCOMPARE(full.changed.size(), std::size_t{1});
        QCOMPARE(full.renamedSites.size(), std::size_t{1});
        QCOMPARE(full.moved.size(), std::size_t{1});
        QCOMPARE(full.missing.size(), std::size_t{1});
        QVERIFY(!full.changed.front().cell.archived.empty());

        const VerifyResult shown = WithoutArchivedValues(full);
        QCOMPARE(shown.Matches(), full.Matches());
        QCOMPARE(shown.changed.front().cell.column, 9);
        QCOMPARE(shown.changed.front().cell.report, std::string("41.0"));
        QCOMPARE(shown.moved.front().row, 3);
        QCOMPARE(shown.missing.front().record, 4);
        for (const std::uint8_t language : {std::uint8_t{0}, std::uint8_t{1}}) {
            const std::string text = VerifyText(shown, language);
            const std::string json = VerifyJson(shown, language);
            const std::string site = full.renamedSites.front().archived;
            for (const std::string& archivedMark :
                 {std::string("archived '"), std::string("w archiwum '"), site + " shown as",
                  site + " pokazana jako"}) {
                QVERIFY2(text.find(archivedMark) == std::string::npos, text.c_str());
            }
            QVERIFY2(text.find("'Renamed'") != std::string::npos, text.c_str());
            QVERIFY2(text.find("'41.0'") != std::string::npos, text.c_str());
            QVERIFY2(json.find("\"archived\"") == std::string::npos, json.c_str());
            QVERIFY2(json.find("\"fusion\"") == std::string::npos, json.c_str());
            QVERIFY2(json.find("\"record\": 4") != std::string::npos, json.c_str());
        }
    }

  private:
    QTemporaryDir dir_;
};

QTEST_GUILESS_MAIN(ArchiveIntegrityTest)
#include "test_archive_integrity.moc"
