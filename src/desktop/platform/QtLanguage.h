// Qt's own texts (the standard buttons of message boxes, the file, print
// and page-setup dialogs, the calendar's day and month names) in the
// interface language: Polish from the system's Qt translations (qtbase_pl
// in Qt's translations folder) with the Polish locale, or Qt's built-in
// English with the British English locale. Only a change of language does
// any work, so it may be called at every relabelling.
#pragma once

namespace tav::shell {

// True when Polish is wanted and its translations are in use.
bool UseQtLanguage(bool polish);

}  // namespace tav::shell
