/*
 * Helpers that build pixel-sized fonts, set palette colours on a widget and centre a window on the
 * primary screen.
 */
#include "desktop/style/Look.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace tav::style {

QFont PixelFont(const QString& family, int pixels, bool bold, bool italic) {
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

void SetBackground(QWidget* widget, const QColor& color,
                   std::initializer_list<QPalette::ColorRole> roles) {
    QPalette palette = widget->palette();
    for (const QPalette::ColorRole role : roles) {
        palette.setColor(role, color);
    }
    widget->setPalette(palette);
    // Without auto-fill a plain widget does not paint its palette background, so the colour set
    // above would not show.
    widget->setAutoFillBackground(true);
}

void SetTextColor(QWidget* widget, QPalette::ColorRole role, const QColor& color) {
    SetTextColor(widget, {role}, color);
}

void SetTextColor(QWidget* widget, std::initializer_list<QPalette::ColorRole> roles,
                  const QColor& color) {
    QPalette palette = widget->palette();
    for (const QPalette::ColorRole role : roles) {
        palette.setColor(role, color);
    }
    widget->setPalette(palette);
}

void CentreOnScreen(QWidget* window) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Example: a free area of 1920 by 1040 at the origin has centre (959, 519), so an 800 by
        // 600 window moves to (559, 219); with no primary screen the window stays where it is.
        window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
    }
}

}  // namespace tav::style
