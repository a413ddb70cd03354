// The help windows' page: the manual laid out at absolute positions down a
// tall page of fixed size in the manual's light yellow (headings, paragraphs,
// borderless text boxes, the photographs and wiring diagrams in their frames,
// the toolbar glyphs beside the commands), in a frameless scroll box filling
// the window.
#pragma once

#include <QSize>

class QDialog;
class QScrollArea;

namespace tav::help {

struct HelpManual;

// Fills `window` with a scroll box over a page of `pageSize` showing
// `manual`, longer when the manual needs more room; returns the scroll box
// ("ScrollBox", its page "Page").
QScrollArea* MakeManualScrollBox(QDialog* window, QSize pageSize, const HelpManual& manual);

}  // namespace tav::help
