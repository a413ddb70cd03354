// Opening a report file dropped on the window: on the window itself or on
// one of its views and edit boxes (ReportDropForwarder).
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include "desktop/mainwindow/DesktopFilters.h"
#include "desktop/mainwindow/Form1.h"

namespace {

bool IsReportFileName(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("htm") || suffix == QLatin1String("html") ||
           suffix == QLatin1String("txt");
}

}  // namespace

namespace tav::shell {

bool ReportDropForwarder::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (drop->mimeData() == nullptr || !drop->mimeData()->hasUrls()) {
                break;
            }
            if (event->type() == QEvent::Drop) {
                form_.DropReport(*drop);
            } else {
                form_.OfferReportDrop(*drop);
            }
            return true;
        }
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace tav::shell

QString TForm1::DroppedReportFile(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) {
        return {};
    }
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile() && IsReportFileName(url.toLocalFile())) {
            return url.toLocalFile();
        }
    }
    return {};
}

void TForm1::OfferReportDrop(QDropEvent& event) {
    if (!LongCommandRunning() && !DroppedReportFile(event.mimeData()).isEmpty()) {
        event.acceptProposedAction();
    } else {
        event.ignore();
    }
}

void TForm1::DropReport(QDropEvent& event) {
    const QString path = DroppedReportFile(event.mimeData());
    if (LongCommandRunning() || path.isEmpty()) {
        event.ignore();
        return;
    }
    event.acceptProposedAction();
    // Opened once the drop is over: the unsaved-data question is modal, and
    // the program the file came from waits for the drop to end.
    QMetaObject::invokeMethod(
        this, [this, path] { RunCommand([this, path] { OpenReportFile(path); }); },
        Qt::QueuedConnection);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    OfferReportDrop(*event);
}

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
    OfferReportDrop(*event);
}

void TForm1::dropEvent(QDropEvent* event) {
    DropReport(*event);
}
