// Downloads as the download routines hand them to the archive, made from the
// simulated welder's own answers, for tests and benchmarks of the archive
// engines (no welder and no port needed).
#pragma once

#include <string>

#include "core/archive/Archive.h"
#include "sim/Lines.h"
#include "sim/Records.h"

namespace tav::test {

// A complete all-records table download of `store` as the welder answers it
// in `language`, stamped with `startedAt` ("2026-01-05T08:00:00.000Z").
inline archive::DownloadFacts TableDownloadOf(const sim::RecordStore& store,
                                              const std::string& startedAt,
                                              sim::Language language = sim::Language::English) {
    archive::DownloadFacts facts;
    facts.kind = archive::DownloadKind::Table;
    facts.end = archive::DownloadEnd::Complete;
    facts.frame = std::string("\x02TZC") + std::string(21, ' ') + "\x03";
    facts.port = "COM3";
    facts.device = "/dev/pts/7";
    facts.startedAt = startedAt;
    facts.endedAt = startedAt;
    facts.typeLine = sim::ShortTypeLine(language);
    facts.announced = static_cast<std::int32_t>(store.size());
    facts.received = static_cast<std::int32_t>(store.size());
    facts.interfaceLanguage = 1;
    facts.programVersion = "3.2";
    for (const std::string& line : sim::TableAnswer(store, language, "2009.05.04 12:00")) {
        facts.bytes += line + "\r\n";
    }
    return facts;
}

// `count` generated records; different seeds give different fusions.
inline sim::RecordStore SampleRecords(std::size_t count, std::uint32_t seed,
                                      std::size_t sites = 3) {
    sim::GeneratorOptions options;
    options.count = count;
    options.seed = seed;
    options.sites = sites;
    return sim::GenerateRecords(options);
}

}  // namespace tav::test
