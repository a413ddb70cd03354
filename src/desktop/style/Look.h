// Fonts and palette colours of the program's windows, as every window sets
// them: fonts sized in pixels (the windows were laid out in pixels), colours
// by palette role.
#pragma once

#include <initializer_list>

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QWidget;

namespace tav::style {

// `family` at `pixels` pixels.
QFont PixelFont(const QString& family, int pixels, bool bold = false, bool italic = false);

// Paints the widget's background in `color` and has the widget fill it:
// the Window role, or the `roles` given (text boxes and a scroll area's
// viewport paint their face with the Base role).
void SetBackground(QWidget* widget, const QColor& color,
                   std::initializer_list<QPalette::ColorRole> roles = {QPalette::Window});

// The colour of the widget's text: WindowText for labels, Text for edit
// boxes; or both.
void SetTextColor(QWidget* widget, QPalette::ColorRole role, const QColor& color);
void SetTextColor(QWidget* widget, std::initializer_list<QPalette::ColorRole> roles,
                  const QColor& color);

// Moves a window to the middle of the primary screen's free area.
void CentreOnScreen(QWidget* window);

}  // namespace tav::style
