/*
 * Shows one date from year 1 to 9999 in a calendar with no navigation bar and no week numbers,
 * starting on today's date. The year and month setters pass through SetDate, which checks the
 * whole date and only then selects it and turns the shown page. DateString builds its text from
 * the selected date.
 */
#include "desktop/dialogs/MonthCalendar.h"

namespace tav {
namespace {

constexpr int kFirstYear = 1;
constexpr int kLastYear = 9999;

// Pads to two digits, so 7 gives "07" and 12 gives "12"; it is only given months and days.
QString TwoDigits(int value) {
    return value < 10 ? QStringLiteral("0") + QString::number(value) : QString::number(value);
}

}  // namespace

MonthCalendar::MonthCalendar(QWidget* parent) : QCalendarWidget(parent) {
    setMinimumDate(QDate(kFirstYear, 1, 1));
    setMaximumDate(QDate(kLastYear, 12, 31));
    // Month and year are chosen with the dialog's own selectors.
    setNavigationBarVisible(false);
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setSelectedDate(QDate::currentDate());
    connect(this, &QCalendarWidget::selectionChanged, this, &MonthCalendar::Changed);
}

int MonthCalendar::Year() const {
    return selectedDate().year();
}
int MonthCalendar::Month() const {
    return selectedDate().month();
}
int MonthCalendar::Day() const {
    return selectedDate().day();
}

// Keeps the current month and day, so from 29 February 2024 a call with 2023 is refused.
bool MonthCalendar::SetYear(int year) {
    return SetDate(year, Month(), Day());
}
bool MonthCalendar::SetMonth(int month) {
    return SetDate(Year(), month, Day());
}

bool MonthCalendar::SetDate(int year, int month, int day) {
    if (year < kFirstYear || year > kLastYear || !QDate::isValid(year, month, day)) {
        return false;
    }
    const QDate date(year, month, day);
    setSelectedDate(date);
    // The page is turned too, since the hidden navigation bar gives the user no way to reach the
    // new month.
    setCurrentPage(year, month);
    return true;
}

QString MonthCalendar::DateString() const {
    const QDate date = selectedDate();
    // Year 5, month 3, day 9 gives "5-03-09".
    return QString::number(date.year()) + QLatin1Char('-') + TwoDigits(date.month()) +
           QLatin1Char('-') + TwoDigits(date.day());
}

}  // namespace tav
