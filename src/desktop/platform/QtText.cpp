/*
 * Converts between Windows-1250 bytes and QString one character at a time through the core's
 * cp1250 tables.
 */
#include "desktop/platform/QtText.h"

#include "core/platform/Cp1250.h"

namespace tav {

QString FromCp1250(std::string_view bytes) {
    QString out;
    out.reserve(static_cast<qsizetype>(bytes.size()));
    for (char c : bytes) {
        // The byte goes through uint8_t so bytes above 127 are not sign-extended into negative
        // values before the lookup.
        out.append(QChar(cp1250::ToUnicode(static_cast<std::uint8_t>(c))));
    }
    return out;
}

std::string ToCp1250(const QString& text) {
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        char32_t cp = ch.unicode();
        // A surrogate pair is joined first, so a character beyond the basic plane gives one '?',
        // not two.
        if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(ch, text.at(i + 1));
            ++i;
        }
        const int byte = cp1250::FromUnicode(cp);
        out += byte < 0 ? '?' : static_cast<char>(byte);
    }
    return out;
}

}  // namespace tav
