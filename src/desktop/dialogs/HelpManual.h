// The help windows' user manual, in Polish and in English: every text of
// the page, in the order the page shows them (HelpPage lays them out).
#pragma once

#include <vector>

#include <QString>

namespace tav::help {

// One command of the Tools menu or one table operation: the toolbar glyph,
// the command's name as the user reads it on the button's hint, and what it
// does.
struct HelpCommand {
    const char* glyph;
    QString name;
    QString description;
};

// The whole manual in one language.
struct HelpManual {
    QString title;
    QString connectHeading;
    QString connectDirect;
    QString connectConverter;
    QString converterCaption;
    QString cableCaption;
    QString directCaption;
    QString viaConverterCaption;
    QString driverNote;
    QString startHeading;
    QString startConnect;
    QString connectedStatus;
    QString startCommands;
    std::vector<HelpCommand> tools;
    int eraseIndex;  // the command followed by the warning below
    QString eraseWarning;
    QString tablesHeading;
    QString tablesAdvice;
    QString tablesText;
    QString operationsHeading;
    std::vector<HelpCommand> operations;  // name and the text box under it
    QString textHeading;
    QString textText;
    // Sections after the manual's own: the failed fusions, the archive,
    // verifying a report, the company server, export, the newer commands.
    struct Section {
        QString heading;
        QString text;
    };
    std::vector<Section> sections;
    // The keyboard: a heading, a line on the menus' letters, and each key
    // with its command.
    QString keysHeading;
    QString keysIntro;
    struct Key {
        QString keys;
        QString command;
    };
    std::vector<Key> keys;
};

HelpManual PolishManual();
HelpManual EnglishManual();

}  // namespace tav::help
