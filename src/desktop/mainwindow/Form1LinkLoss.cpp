// What the main window does when a long welder command ends early: the lost
// link (port closed, not connected), the mark of incomplete data in the
// status bar and the caption, and port errors told in words.
#include <cerrno>

#include <QEvent>
#include <QLabel>

#include "desktop/mainwindow/Form1.h"
#include "desktop/platform/QtTexts.h"
#include "desktop/style/Colors.h"

using tav::text::Id;

namespace {

// Each kind of port failure becomes the text naming the step that failed. The four setup steps
// share one text, and any kind not listed gets PortOther. PortErrorMessage leaves out the reason
// only for PortNotOpen.
Id OperationOf(CommFailure failure) {
    switch (failure) {
        case CommFailure::NotOpen:
            return Id::PortNotOpen;
        case CommFailure::Open:
            return Id::PortOpen;
        case CommFailure::Write:
            return Id::PortWrite;
        case CommFailure::Read:
            return Id::PortRead;
        case CommFailure::Close:
            return Id::PortClose;
        case CommFailure::ReadSettings:
        case CommFailure::ApplySettings:
        case CommFailure::EmptyQueues:
        case CommFailure::TimeOuts:
            return Id::PortSetup;
        case CommFailure::BytesWaiting:
            return Id::PortQuery;
        default:
            return Id::PortOther;
    }
}

// The LastError number becomes a reason text. EACCES and EPERM both read as a permission problem,
// and EAGAIN and ETIMEDOUT both as a time-out. Any other number, 0 included, gives ReasonOther.
Id ReasonOf(std::uint32_t error) {
    switch (error) {
        case ENOENT:
            return Id::ReasonNoSuchPort;
        case EACCES:
        case EPERM:
            return Id::ReasonPermission;
        case EBUSY:
            return Id::ReasonBusy;
        case EIO:
            return Id::ReasonIo;
        case ENXIO:
        case ENODEV:
            return Id::ReasonNoDevice;
        case ENOTTY:
            return Id::ReasonNotSerial;
        case EINVAL:
            return Id::ReasonSettings;
        case EAGAIN:
        case ETIMEDOUT:
            return Id::ReasonTimeOut;
        default:
            return Id::ReasonOther;
    }
}

}  // namespace

// The first arg fills the lowest placeholder with count. The second fills the next one with of,
// and only when of is not negative. So passing of = -1 leaves a text with a single number.
void tav::text::ShowCounts(TForm1& form, Id id, MsgKind kind, int count, int of) {
    QString polish = Pl(id).arg(count);
    QString english = En(id).arg(count);
    if (of >= 0) {
        polish = polish.arg(of);
        english = english.arg(of);
    }
    form.ShowMessageInLanguage(polish, english, kind);
}

// A failing close is swallowed, so the window always reaches the disconnected state: the welder is
// cleared and the status is shown in red.
void TForm1::LoseLink() {
    try {
        Port.Close();
    } catch (const ECommError&) {
        // The descriptor is released either way; nothing more to do.
    }
    EnterConnectionState(ConnectionState::NotConnected);
    ShowConnectedWelder({}, {});
    ShowStatus(tav::text::Q(Id::StatusWelderDisconnected, Language()), tav::colors::clRed());
}

// The message is put together as prefix, then operation, then ": reason", then the two numbers.
// For a write failure with EIO it reads prefix, PortWrite, ": ", ReasonIo, then Code and
// LastError. The port name is filled in only when the operation text holds %1.
QString TForm1::PortErrorMessage(const ECommError& error) const {
    const std::uint8_t language = Language();
    QString message = tav::text::Q(Id::PortErrorPrefix, language);
    const Id operation = OperationOf(error.Failure());
    QString what = tav::text::Q(operation, language);
    if (what.contains(QLatin1String("%1"))) {
        what = what.arg(QString::fromStdString(Port.GetPortName()));
    }
    message += what;
    if (operation != Id::PortNotOpen) {
        message += QStringLiteral(": ") + tav::text::Q(ReasonOf(error.LastError), language);
    }
    message += tav::text::Q(Id::PortErrorNumbers, language).arg(error.Code).arg(error.LastError);
    return message;
}

// Without the label, even the flag is left unstored. The text is set again on each call, so
// calling this with the current value puts the mark into the new language.
void TForm1::SetDataIncomplete(bool incomplete) {
    if (IncompleteLabel == nullptr) {
        return;
    }
    incomplete_ = incomplete;
    IncompleteLabel->setText(tav::text::Q(Id::IncompleteData, Language()));
    IncompleteLabel->setVisible(incomplete);
    // The title is made from the caption and the mark of incomplete data.
    SetCaption(Caption());
}
