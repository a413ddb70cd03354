// The record-line rules on 10000 record lines of the simulated welder's
// table answer: classifying each line alone, and applying each to a record
// table as a download does.
#include <string>
#include <vector>

#include "BenchOut.h"
#include "core/records/GridData.h"
#include "core/records/LineClassifier.h"
#include "core/records/RecordTable.h"
#include "sim/Lines.h"
#include "sim/Records.h"

int main() {
    constexpr int kLines = 10000;
    // The lines are generated and formatted before any timing, so the two figures cover only
    // classifying and applying.
    const tav::sim::RecordStore store =
        tav::sim::GenerateRecords({.count = kLines, .sites = 100, .days = 3000});
    std::vector<std::string> lines;
    lines.reserve(store.size());
    for (const tav::sim::FusionRecord& record : store) {
        lines.push_back(tav::sim::RecordLine(record));
    }

    int records = 0;
    tav::bench::Stopwatch classify;
    for (const std::string& line : lines) {
        // The comparison adds 1 for each line classified as a record.
        records += tav::records::ClassifyRecordLine(line).kind == tav::records::LineKind::Record;
    }
    const double classifyMs = classify.Ms();
    // Any line not read as a record fails the run before the apply step is timed.
    if (records != kLines) {
        std::fprintf(stderr, "bench_lines: %d of %d lines read as records\n", records, kLines);
        return 1;
    }
    tav::bench::Print("classify_10000", classifyMs, "ms", "classify 10000 record lines");

    tav::records::GridData grid;
    tav::records::RecordTableState state;
    state.NextRecordRow = 1;
    tav::bench::Stopwatch apply;
    for (const std::string& line : lines) {
        tav::records::LineEffects effects;
        // Tick 0 is given for every line, and each line's effects are dropped.
        tav::records::ApplyRecordLine(state, grid, line, 0, effects);
    }
    tav::bench::Print("apply_10000", apply.Ms(), "ms", "10000 record lines into the table");
    tav::bench::PrintPeakRss("lines_rss", "peak memory: record lines");
    // The exit status is 0 only when the table ends with kLines + 2 rows, 10002 for these 10000
    // lines.
    return grid.RowCount() == kLines + 2 ? 0 : 1;
}
