#include "core/archive/Recorder.h"

#include <exception>

#include "core/archive/ArchiveLogic.h"
#include "core/archive/SqliteArchive.h"

namespace tav::archive {

ArchiveRecorder::ArchiveRecorder(std::optional<std::string> path, std::string programVersion)
    : path_(std::move(path)), version_(std::move(programVersion)) {}

ArchiveRecorder::~ArchiveRecorder() = default;

void CompleteFacts(DownloadFacts& facts) {
    if (facts.kind == DownloadKind::Erase) {
        // The reply is no record nor line; the end says how the erase went.
        facts.received = 0;
        return;
    }
    if (IsTableKind(facts.kind)) {
        const ParsedTable parsed = ParseTableBytes(facts.bytes);
        facts.received = parsed.recordsParsed;
        if (facts.end == DownloadEnd::Complete && facts.kind == DownloadKind::Table &&
            facts.announced >= 0 && facts.received != facts.announced) {
            facts.end = DownloadEnd::CountMismatch;
        }
    } else {
        facts.received = static_cast<std::int32_t>(ParseTextBytes(facts.bytes, facts.kind).size());
        if (facts.end == DownloadEnd::Complete && facts.received == 0) {
            facts.end = DownloadEnd::Silent;
        }
    }
}

void ArchiveRecorder::DownloadEnded(DownloadFacts& facts) {
    if (!path_) {
        return;
    }
    try {
        facts.programVersion = version_;
        if (language_) {
            facts.interfaceLanguage = language_();
        }
        CompleteFacts(facts);
        if (!archive_) {
            auto opened = std::make_unique<SqliteArchive>(*path_);
            if (!opened->SetAside().empty() && setAside_) {
                setAside_(opened->SetAside());
            }
            archive_ = std::move(opened);
        }
        lastStored_ = StoreDownload(*archive_, facts);
    } catch (const std::exception& e) {
        // The archive is opened afresh next time (it may be back).
        archive_.reset();
        if (!failed_) {
            failed_ = true;
            if (failure_) {
                failure_(e.what());
            }
        }
    }
}

}  // namespace tav::archive
