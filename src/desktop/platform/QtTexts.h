// The text table (core/texts/Texts.h) at the widget boundary: the texts as
// QString, and a message of the table shown in the interface language.
//
//   label->setText(tav::text::Q(Id::WaitLabel, form.InterfaceLanguage));
//   tav::text::Show(form, Id::NoDataInMemory, tav::MsgKind::Information);
#pragma once

#include <cstdint>
#include <span>

#include <QString>

#include "core/link/ReceptionBounds.h"
#include "core/texts/Texts.h"
#include "desktop/platform/PlatformService.h"
#include "desktop/platform/QtText.h"

class QObject;
class TForm1;

namespace tav::text {

// English when `language` is 1, Polish otherwise.
inline QString Q(Id id, std::uint8_t language) {
    return FromUtf8(For(id, language));
}
inline QString Pl(Id id) {
    return FromUtf8(Get(id).pl);
}
inline QString En(Id id) {
    return FromUtf8(Get(id).en);
}

// form.ShowMessageInLanguage(Pl(id), En(id), kind): nothing for a language
// other than 0 and 1.
void Show(TForm1& form, Id id, MsgKind kind);
// The text of `id` followed by `detail` (a reason, a file name), shown in
// the interface language.
void ShowWith(TForm1& form, Id id, const QString& detail, MsgKind kind);
// `detail` between the texts of `before` and `after`.
void ShowAround(TForm1& form, Id before, const QString& detail, Id after, MsgKind kind);

// A message of the table with its %1 (and %2 when `of` is not negative)
// filled in, shown in the interface language.
void ShowCounts(TForm1& form, Id id, MsgKind kind, int count, int of = -1);

// A download cut at a bound, with the records (table) or lines (text)
// received and kept, shown in the interface language.
void ShowOverrun(TForm1& form, link::Overrun what, bool records, int received);

// Asks before a save replaces the existing file `path`; true when the user
// answers Yes (also when no file is there).
bool MayReplaceFile(PlatformService& platform, const QString& path, std::uint8_t language);

// After a save (reports::SaveFileSafely): the message for a file that could
// not be opened or written; true when the file was written.
bool SaveSucceeded(PlatformService& platform, std::uint8_t saved, std::uint8_t language);

// Sets the texts of `texts` on the children of `root` found by objectName,
// in order: a hint becomes the widget's tooltip; a caption becomes a menu's
// title, a menu item's text, or a label's or button's text; a CaptionHint
// item copies the current tooltip of its button.
void ApplyControlTexts(QObject& root, std::span<const ControlText> texts, std::uint8_t language);

}  // namespace tav::text
