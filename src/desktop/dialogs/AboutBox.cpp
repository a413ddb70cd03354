/*
 * Builds a fixed-size about dialog whose labels sit at absolute pixel positions on a beveled
 * panel: an icon, the product name, a large teal version number, a version label, a mail link and
 * OK. The constructor sets the texts that do not depend on language. showEvent calls FormShow at
 * every showing, so the title and version label follow the current value of the referenced
 * interface language. The mail label becomes clickable through ClickFilter, which asks the
 * platform service to open a mailto link.
 */
#include "desktop/dialogs/AboutBox.h"

#include <algorithm>
#include <functional>
#include <utility>

#include <qdrawutil.h>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include "desktop/platform/PlatformService.h"
#include "desktop/platform/QtText.h"
#include "desktop/platform/QtTexts.h"
#include "desktop/style/Colors.h"
#include "desktop/style/Look.h"
#include "desktop/style/SvgPicture.h"

namespace {

const char* const kMakerMail = "serwis@tavelin.example";

// Fixed client size; the panel below leaves an 8-pixel margin on the left and top and room under
// it for OK.
constexpr QSize kClientSize(298, 213);
constexpr QRect kPanelRect(8, 8, 281, 161);

using tav::style::PixelFont;

// Runs an action when the left mouse button is released over the watched
// widget, as a click on a label does.
class ClickFilter : public QObject {
  public:
    // The filter is a child of the watched widget, so the widget deletes it.
    ClickFilter(QWidget* watched, std::function<void()> action)
        : QObject(watched), action_(std::move(action)) {
        watched->installEventFilter(this);
    }

  protected:
    // A release counts only for the left button and only inside the widget's rect, so pressing and
    // then dragging off the label does nothing. Handled releases are consumed; everything else
    // passes on.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const auto* widget = static_cast<QWidget*>(watched);
            if (mouse->button() == Qt::LeftButton &&
                widget->rect().contains(mouse->position().toPoint())) {
                action_();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    std::function<void()> action_;
};

// A panel edged by a lowered outer bevel around a raised inner one.
class BevelPanel : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    // The outer 1-pixel edge is drawn sunken, then a raised edge inset by one pixel inside it.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        qDrawShadePanel(&painter, rect(), palette(), true, 1);
        qDrawShadePanel(&painter, rect().adjusted(1, 1, -1, -1), palette(), false, 1);
    }
};

}  // namespace

TAboutBox::TAboutBox(tav::PlatformService& platform, const std::uint8_t& interfaceLanguage,
                     QWidget* parent)
    : QDialog(parent), platform_(platform), interfaceLanguage_(interfaceLanguage) {
    setObjectName("AboutBox");
    // A first title only; FormShow replaces it at every showing.
    setWindowTitle(tav::FromUtf8("O programie"));
    // With CustomizeWindowHint, only the listed hints apply, so the window has a title, a system
    // menu and a close button but no minimise or maximise button.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setWindowIcon(QIcon(":/pictures/program-icon.svg"));
    setFont(PixelFont(QStringLiteral("MS Sans Serif"), 11));
    setFixedSize(kClientSize);

    auto* panel = new BevelPanel(this);
    panel->setObjectName("Panel1");
    panel->setGeometry(kPanelRect);

    auto* icon = new QLabel(panel);
    icon->setObjectName("ProgramIcon");
    icon->setGeometry(8, 8, 65, 57);
    icon->setPixmap(tav::shell::SvgPixmap(":/pictures/program-icon.svg", QSize(65, 57)));

    ProductName = new QLabel("Tavelin ", panel);
    ProductName->setObjectName("ProductName");
    ProductName->setFont(PixelFont(QStringLiteral("Arial"), 20));
    ProductName->move(88, 16);
    ProductName->adjustSize();

    Label2 = new QLabel(panel);
    Label2->setObjectName("Label2");
    Label2->setFont(PixelFont(QStringLiteral("Arial"), 40, true));
    tav::style::SetTextColor(Label2, QPalette::WindowText, tav::colors::clTeal());
    Label2->move(196, 15);
    Label2->setText("3.2");
    Label2->adjustSize();

    Version = new QLabel(panel);
    Version->setObjectName("Version");
    Version->move(144, 40);

    // The maker's mail link. It keeps its place under the version unless the
    // address is too long for it, then moves left so it stays inside the panel.
    Label1 = new QLabel(QString::fromLatin1(kMakerMail), panel);
    Label1->setObjectName("Label1");
    QFont linkFont = font();
    linkFont.setUnderline(true);
    Label1->setFont(linkFont);
    tav::style::SetTextColor(Label1, QPalette::WindowText, tav::colors::clBlue());
    Label1->setCursor(Qt::PointingHandCursor);
    Label1->adjustSize();
    // Right-aligned to 8 pixels inside the 281-wide panel when needed: a 100-pixel label stays at
    // x 164 (limit 173), a 130-pixel one moves to 143.
    Label1->move(std::min(164, kPanelRect.width() - 8 - Label1->width()), 144);
    // The filter belongs to Label1; the lambda calls back into this dialog.
    new ClickFilter(Label1, [this] { Label1Click(); });

    OKButton = new QPushButton("OK", this);
    OKButton->setObjectName("OKButton");
    OKButton->setGeometry(111, 180, 75, 25);
    // Default, so Enter closes the box through OK.
    OKButton->setDefault(true);
    OKButton->setAutoDefault(true);
    connect(OKButton, &QPushButton::clicked, this, [this] { OKButtonClick(); });

    tav::style::CentreOnScreen(this);
}

void TAboutBox::FormShow() {
    // The title in the language the version label speaks.
    setWindowTitle(tav::text::Q(tav::text::Id::AboutTitle, interfaceLanguage_ == 0 ? 0 : 1));
    Version->setText(interfaceLanguage_ == 0 ? "Wersja:" : "Version:");
    Version->adjustSize();
}

void TAboutBox::Label1Click() {
    // The mail client's answer is of no interest: nothing follows the click.
    static_cast<void>(platform_.ShellExecute("open", QString("mailto:") + kMakerMail));
}

void TAboutBox::OKButtonClick() {
    accept();
}

// FormShow runs before the base handler, so the texts are already set when the window appears.
void TAboutBox::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}
