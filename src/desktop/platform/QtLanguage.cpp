/*
 * Switches Qt's own texts and the default locale between Polish and English. One translator, made
 * on first use as a child of the application, is removed and reloaded when the wanted language
 * changes. A static remembers the last choice, so a call with the same language returns early
 * without touching locale, translator or calendars.
 */
#include "desktop/platform/QtLanguage.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace tav::shell {
namespace {

QTranslator* QtTranslator() {
    static QTranslator* translator = nullptr;
    // Before the application exists nothing is made, and a later call tries again.
    if (translator == nullptr && QCoreApplication::instance() != nullptr) {
        translator = new QTranslator(QCoreApplication::instance());
    }
    return translator;
}

}  // namespace

bool UseQtLanguage(bool polish) {
    QTranslator* translator = QtTranslator();
    if (translator == nullptr) {
        return false;
    }
    static int current = -1;  // 0 Polish, 1 English, -1 not set yet
    const int wanted = polish ? 0 : 1;
    if (current == wanted) {
        // A repeat call reports true only when Polish is asked for and the translator holds a
        // loaded catalogue.
        return polish && !translator->isEmpty();
    }
    current = wanted;
    const QLocale locale = polish ? QLocale(QLocale::Polish, QLocale::Poland)
                                  : QLocale(QLocale::English, QLocale::UnitedKingdom);
    QLocale::setDefault(locale);
    // Removed first so English falls back to Qt's built-in texts. If the Polish catalogue fails to
    // load, the locale is still Polish while the texts stay English.
    QCoreApplication::removeTranslator(translator);
    bool loaded = false;
    if (polish) {
        loaded = translator->load(QStringLiteral("qtbase_pl"),
                                  QLibraryInfo::path(QLibraryInfo::TranslationsPath));
        if (loaded) {
            QCoreApplication::installTranslator(translator);
        }
    }
    // Calendars made before the switch name their days in the new language.
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* calendar = qobject_cast<QCalendarWidget*>(widget)) {
            calendar->setLocale(locale);
        }
    }
    return loaded;
}

}  // namespace tav::shell
