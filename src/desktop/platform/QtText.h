// The crossings between the core's byte strings and Qt's QString, used at
// the widget boundary only: Windows-1250 bytes (everything the core holds
// from the welder and the files) and UTF-8 (the program's own texts, the
// archive's names and the system's error texts).
#pragma once

#include <string>
#include <string_view>

#include <QString>

namespace tav {

// Windows-1250 bytes to QString.
QString FromCp1250(std::string_view bytes);
// QString to Windows-1250 bytes; characters the code page lacks become '?'.
std::string ToCp1250(const QString& text);
// UTF-8 bytes to QString.
inline QString FromUtf8(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace tav
