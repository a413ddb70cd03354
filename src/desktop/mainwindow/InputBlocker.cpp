/*
 * Drops the user's input application-wide while a command runs. Start installs this object as the
 * application's event filter. eventFilter then swallows each event IsUserInput recognises, unless
 * Allowed traces its target to the active modal dialog, the active popup or a window passed to
 * Allow. Stop drains what is still queued through the same filter before removing it and clears
 * the allowed list, so Allow has to be called again after each Start.
 */
#include "desktop/mainwindow/InputBlocker.h"

#include <QApplication>
#include <QEvent>
#include <QWindow>

namespace tav::shell {

InputBlocker::InputBlocker(QObject* parent) : QObject(parent) {}

void InputBlocker::Start() {
    // active_ keeps the filter from being installed twice. Without an application object nothing
    // is installed and the blocker stays inactive.
    if (!active_ && qApp != nullptr) {
        qApp->installEventFilter(this);
        active_ = true;
    }
}

void InputBlocker::Stop() {
    if (!active_) {
        return;
    }
    // Input the window system has queued while the command ran is taken in
    // now, with the filter still in place, so none of it runs afterwards.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (qApp != nullptr) {
        qApp->removeEventFilter(this);
    }
    // active_ is cleared only after the drain, because eventFilter checks it and would otherwise
    // let the drained events through.
    active_ = false;
    allowed_.clear();
}

void InputBlocker::Allow(QWidget* window) {
    if (window != nullptr) {
        // Held as QPointer, so a window deleted before Stop reads as null and matches no event's
        // window.
        allowed_.emplace_back(window);
    }
}

bool InputBlocker::IsUserInput(const QEvent& event) {
    switch (event.type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::TabletMove:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::InputMethod:
        case QEvent::NativeGesture:
            return true;
        default:
            return false;
    }
}

bool InputBlocker::Allowed(QObject* watched) const {
    QWidget* window = nullptr;
    // A widget maps to its top-level window. A QWindow is matched by searching the top-level
    // widgets for the one whose handle it is. Any other object leaves window null.
    if (auto* widget = qobject_cast<QWidget*>(watched)) {
        window = widget->window();
    } else if (auto* handle = qobject_cast<QWindow*>(watched)) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->windowHandle() == handle) {
                window = top;
                break;
            }
        }
    }
    if (window == nullptr) {
        // Actions and shortcuts of the main window: never during a command.
        return false;
    }
    // A question or message box that the command opens itself is active here, so it can be
    // answered without being registered through Allow.
    if (window == QApplication::activeModalWidget() ||
        window == QApplication::activePopupWidget()) {
        return true;
    }
    for (const QPointer<QWidget>& allowed : allowed_) {
        if (allowed == window) {
            return true;
        }
    }
    return false;
}

bool InputBlocker::eventFilter(QObject* watched, QEvent* event) {
    if (active_ && event != nullptr && IsUserInput(*event) && !Allowed(watched)) {
        // A drop is refused (the program it comes from keeps its file);
        // anything else is taken in and thrown away.
        const QEvent::Type type = event->type();
        if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) {
            event->ignore();
        } else {
            event->accept();
        }
        // Returning true stops the event in both branches; accept or ignore only tells the event's
        // sender the outcome.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace tav::shell
