// Runs a program a person would use to look at a result (pdfinfo,
// pdftotext, pdffonts, pdftoppm, iconv) and hands back what it printed, or a
// note naming the program and its error output when it failed, so that a
// comparison with the note fails readably.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace tav::test {

inline QString RunTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        return QStringLiteral("<%1 failed: %2>")
            .arg(program, QString::fromLocal8Bit(p.readAllStandardError()));
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace tav::test
