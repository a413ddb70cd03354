/*
 * Two save-time dialogs of the text table: asking before a save replaces an existing file, and
 * reporting a save that failed.
 */
#include "desktop/platform/QtTexts.h"

#include <QFileInfo>

#include "core/reports/ReportFile.h"

namespace tav::text {

bool MayReplaceFile(PlatformService& platform, const QString& path, std::uint8_t language) {
    if (!QFileInfo::exists(path)) {
        return true;
    }
    const QString question = Q(Id::FileExists1, language) + path + Q(Id::FileExists2, language);
    return platform.MessageDialog(question, MsgKind::Confirmation, kBtnYes | kBtnNo) == Answer::Yes;
}

bool SaveSucceeded(PlatformService& platform, std::uint8_t saved, std::uint8_t language) {
    if (saved == reports::kSaveWritten) {
        return true;
    }
    // Any result other than written or a write error is reported as a file that could not be
    // opened.
    const Id id = saved == reports::kSaveWriteError ? Id::WriteError : Id::FileOpenError;
    platform.MessageDialog(Q(id, language), MsgKind::Error, kBtnOk);
    return false;
}

}  // namespace tav::text
