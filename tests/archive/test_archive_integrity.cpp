// What verify and check take as evidence, on real SQLite files: only the
// stored bytes of downloads whose chain checks out. A report with one edited
// cell, backed by a forged fusion row (inserted, linked in place of the real
// one or beside it, or the real row rewritten), never matches, the genuine
// report still does, and check names the row the bytes do not give.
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
        tav::records::GridData genuine;
        tav::records::GridData forged;
        FusionRecord real;
        {
            SqliteArchive a(path.toStdString());
            StoreDownload(a, tav::test::TableDownloadOf(tav::test::SampleRecords(12, 7),
                                                        "2026-01-05T08:00:00.000Z"));
            StoreDownload(a, tav::test::TableDownloadOf(tav::test::SampleRecords(8, 8),
                                                        "2026-01-06T08:00:00.000Z"));
            const StoredDownload d = *a.ShowDownload(1);
            genuine = RebuildReport(d).grid;
            real = d.fusions[1];
            const FusionRecord fake = tav::test::ForgedFusion(real, 9, "41.0");
            QVERIFY(fake.line != real.line);
            forged = genuine;
            forged.SetCell(9, 2, "41.0");
            QVERIFY(VerifyGrid(a, genuine).Matches());
            QVERIFY(!VerifyGrid(a, forged).Matches());
            QVERIFY(CheckArchive(a).Intact());
            sql = tav::test::AttackSql(attack, tav::test::SqlDialect{}, d.facts.typeLine, real,
                                       fake, 1);
        }
        Tamper(path, sql);

        SqliteArchive a(path.toStdString());
        const VerifyResult result = VerifyGrid(a, forged);
        QVERIFY2(!result.Matches(), "the forged report matches");
        QCOMPARE(result.differing.size(), std::size_t{1});
        const VerifyRow& row = result.differing.front();
        QCOMPARE(row.row, 2);
        QCOMPARE(row.changed.size(), std::size_t{1});
        QCOMPARE(row.changed.front().column, 9);
        QCOMPARE(std::string(TrimBlanks(row.changed.front().archived)),
                 std::string(TrimBlanks(real.cells[8])));
        QCOMPARE(row.changed.front().report, std::string("41.0"));
        QCOMPARE(row.downloads, std::vector<std::int64_t>{1});

        QVERIFY2(VerifyGrid(a, genuine).Matches(), "the genuine report does not match");

        const CheckReport check = CheckArchive(a);
        QVERIFY2(!check.Intact(), "check says intact");
        QVERIFY2(Names(check, finding.toStdString()), Problems(check).c_str());
    }

  private:
    QTemporaryDir dir_;
};

QTEST_GUILESS_MAIN(ArchiveIntegrityTest)
#include "test_archive_integrity.moc"
