// Input while a long welder command runs: discarded at once and never
// delivered later, except in the windows the command offers (the wait
// window's Cancel); a dialog the command itself opens takes input.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "desktop/dialogs/Form9.h"
#include "desktop/mainwindow/Form1.h"
#include "gui/WindowFixture.h"

using tav::test::WindowFixture;

namespace {

void PostKey(QWidget* target, Qt::Key key, const QString& text) {
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
    QCoreApplication::postEvent(target,
                                new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
}

void Click(QWidget* target) {
    const QPointF at = QRectF(target->rect()).center();
    const QPointF global = target->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

}  // namespace

class TestInputBlocker : public QObject {
    Q_OBJECT

  private slots:
    // Keys queued during the command are dropped when it ends, not typed
    // afterwards; the same keys without a command reach the text view.
    void inputDuringACommandIsNeverDelivered() {
        WindowFixture fx;
        TForm1& form = fx.Form();
        fx.Show();
        form.EnterTextView(false);
        form.Pulpit->setFocus();
        {
            const TForm1::LongCommand running(form);
            PostKey(form.Pulpit, Qt::Key_X, QStringLiteral("x"));
            Click(form.Pulpit->viewport());
            QCoreApplication::processEvents();
            PostKey(form.Pulpit, Qt::Key_Y, QStringLiteral("y"));
        }
        QCoreApplication::processEvents();
        QCOMPARE(form.Pulpit->toPlainText(), QString());

        PostKey(form.Pulpit, Qt::Key_Z, QStringLiteral("z"));
        QCoreApplication::processEvents();
        QCOMPARE(form.Pulpit->toPlainText(), QStringLiteral("z"));
    }

    // The wait window's Cancel and a message the command shows take input.
    void theCommandsOwnWindowsTakeInput() {
        WindowFixture fx;
        TForm1& form = fx.Form();
        fx.Show();
        TForm9* wait = form.Others().Form9;
        const TForm1::LongCommand running(form);
        wait->show();
        form.DownloadCancelled = false;
        Click(wait->Button1);
        QVERIFY(form.DownloadCancelled);

        QDialog box(&form);
        box.setModal(true);
        auto* ok = new QPushButton(QStringLiteral("OK"), &box);
        QObject::connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
        QTimer::singleShot(0, &box, [ok] { Click(ok); });
        QCOMPARE(box.exec(), int(QDialog::Accepted));
        wait->hide();
    }
};

QTEST_MAIN(TestInputBlocker)
#include "test_input_blocker.moc"
