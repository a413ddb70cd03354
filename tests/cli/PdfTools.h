// The PDF tools a person would use to read a PDF back (pdfinfo, pdftotext,
// pdffonts): their output, or a note that they failed.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace tav::test {

inline QString RunTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        return QStringLiteral("<%1 failed>").arg(program);
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace tav::test
