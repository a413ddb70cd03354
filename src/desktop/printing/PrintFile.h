// Printing on a QPrinter: a report file as it stands on disk (the pages of
// ReportPages.h), and the text view's own page-by-page printout.
#pragma once

#include <QByteArray>
#include <QPageLayout>
#include <QString>
#include <QStringList>

#include "pages/ReportPages.h"

class QPrinter;

namespace tav::reports {

// Whether the file is printed as HTML: its name ends in .htm or .html (any
// case).
bool IsHtmlFileName(const QString& path);

// Reads the report file `path` as Open reads it and prints its pages (see
// ReportPages.h) on `printer`. False when the file cannot be read, is an
// HTML file that is no fusion report, or the printer cannot start.
bool PrintReportFile(const QString& path, QPrinter& printer);

// The text view's printout: a fixed-pitch font (Courier New) whose height
// is the page height / 75 device units, that height as the line slot, each
// page headed by `pageLabel` and its number at half the page width on the
// top slot, the lines from slot 1 at 300 device units from the left, and a
// new page when the slot reaches (page height / slot height) - 1, so 73
// lines to a page. Lines are not wrapped. No page is started after the last
// line, and a page under 75 device units is laid out as if 75 high. Prints
// at least 300 dots per inch (the layout is in printer dots). False when the
// printer cannot start or fails. `pages`, when given, receives the number of
// pages printed.
bool PrintTextLines(const QStringList& lines, QPrinter& printer, const QString& pageLabel,
                    int* pages = nullptr);

// The same pages as a PDF in memory on `pageLayout`, with the document
// information of `info`. Empty when painting fails.
QByteArray TextLinesPdf(const QStringList& lines, const QPageLayout& pageLayout,
                        const QString& pageLabel, const PdfInfo& info);

}  // namespace tav::reports
