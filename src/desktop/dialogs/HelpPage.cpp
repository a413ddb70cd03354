#include "desktop/dialogs/HelpPage.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QDialog>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include "desktop/dialogs/HelpManual.h"
#include "desktop/style/Colors.h"
#include "desktop/style/Look.h"
#include "desktop/style/SvgPicture.h"

namespace tav::help {
namespace {

// Colours of the manual: the light yellow page, navy headings, the teal
// title, red warnings and the lime of the toolbar when the welder is
// connected.
const QColor kPageColor(0xFF, 0xFF, 0xD5);
const QColor kNavy = colors::clNavy();
const QColor kTeal = colors::clTeal();
const QColor kRed = colors::clRed();
const QColor kLime = colors::clLime();
const QColor kFrameColor = colors::clGray();

constexpr int kBodyPixels = 13;
constexpr int kTitlePixels = 29;
constexpr int kMargin = 20;
constexpr QSize kPhotoSize(240, 110);
constexpr QSize kWiringSize(300, 110);
constexpr QSize kLogoSize(120, 64);
constexpr int kGlyph = 16;

QFont ArialPixels(int pixels, bool bold = false) {
    return style::PixelFont(QStringLiteral("Arial"), pixels, bold);
}

// Fills the widget's background and its face (the Base role of text boxes
// and the scroll box's viewport) with `color`.
void SetFill(QWidget* widget, const QColor& color) {
    style::SetBackground(widget, color, {QPalette::Window, QPalette::Base});
}

// Labels draw with WindowText, text boxes with Text.
void SetTextColor(QWidget* widget, const QColor& color) {
    style::SetTextColor(widget, {QPalette::WindowText, QPalette::Text}, color);
}

// A frame drawn as an outline with optional rounded corners and fill; the
// pictures and captions it holds are its children.
class OutlineFrame : public QWidget {
  public:
    OutlineFrame(QWidget* parent, const QColor& pen, int penWidth, int radius, QColor fill)
        : QWidget(parent), pen_(pen), penWidth_(penWidth), radius_(radius), fill_(fill) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(pen_, penWidth_));
        painter.setBrush(fill_.isValid() ? QBrush(fill_) : QBrush(Qt::NoBrush));
        const qreal inset = penWidth_ / 2.0;
        painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), radius_,
                                radius_);
    }

  private:
    QColor pen_;
    int penWidth_;
    int radius_;
    QColor fill_;
};

// Puts plain text into a text box's document, with a little space after
// each paragraph.
void FillTextBox(QTextDocument* document, const QFont& font, const QString& text) {
    document->setDefaultFont(font);
    document->setPlainText(text);
    QTextCursor cursor(document);
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setBottomMargin(5);
    cursor.mergeBlockFormat(format);
}

// Lays the manual out down the page at absolute positions, one block under
// the other, each block as high as its text needs at the page's width.
class ManualPage {
  public:
    explicit ManualPage(QWidget* page)
        : page_(page), left_(kMargin), width_(page->width() - 2 * kMargin), y_(16) {}

    void TitleBlock(const QString& title) {
        auto* frame = new OutlineFrame(page_, kTeal, 2, 0, Qt::white);
        frame->setObjectName("Shape4");
        frame->setGeometry(left_, y_, width_, kLogoSize.height() + 24);
        auto* logo = Picture(frame, ":/pictures/logo.svg", kLogoSize);
        logo->setObjectName("Image5");
        logo->move(16, 12);
        auto* text = new QLabel(title, frame);
        text->setObjectName("TitleLabel");
        text->setFont(ArialPixels(kTitlePixels, true));
        SetTextColor(text, kTeal);
        text->adjustSize();
        text->move(16 + kLogoSize.width() + 24, (frame->height() - text->height()) / 2);
        y_ += frame->height();
    }

    void Heading(const QString& text) {
        y_ += 36;
        auto* label = Text(page_, text, 0, width_, ArialPixels(kBodyPixels, true), kNavy);
        label->setProperty("manualHeading", true);
        y_ += 8;
    }

    QLabel* Paragraph(const QString& text, const QColor& color = Qt::black, bool bold = false,
                      int indent = 0) {
        y_ += 6;
        return Text(page_, text, indent, width_ - indent, ArialPixels(kBodyPixels, bold), color);
    }

    // A borderless text box in the page's colour: it reads like the text
    // around it, can be typed into, and nothing typed is kept.
    QTextEdit* TextBox(const QString& text, int indent = 0) {
        y_ += 4;
        auto* box = new QTextEdit(page_);
        box->setAcceptRichText(false);
        box->setFrameShape(QFrame::NoFrame);
        box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        const QFont font = ArialPixels(kBodyPixels);
        box->setFont(font);
        FillTextBox(box->document(), font, text);
        SetFill(box->viewport(), kPageColor);
        SetFill(box, kPageColor);
        // The document keeps a small margin inside the box; widen the box by
        // it so the text lines up with the labels.
        const int inset = static_cast<int>(box->document()->documentMargin());
        const int boxWidth = width_ - indent + 2 * inset;
        // The box lays its text out at its own width once placed; measure the
        // same text at that width to make the box exactly as high.
        QTextDocument measure;
        measure.setDocumentMargin(inset);
        FillTextBox(&measure, font, text);
        measure.setTextWidth(boxWidth);
        const int height = static_cast<int>(std::ceil(measure.size().height()));
        box->setGeometry(left_ + indent - inset, y_ - inset, boxWidth, height);
        y_ += height - inset;
        return box;
    }

    // The two photographs side by side, each centred over its caption.
    void Photos(const QString& converterCaption, const QString& cableCaption) {
        y_ += 14;
        const int half = width_ / 2;
        int captionBottom = 0;
        const struct {
            const char* picture;
            const char* name;
            const QString& caption;
        } photos[] = {{":/pictures/converter.svg", "Image1", converterCaption},
                      {":/pictures/cable.svg", "Image2", cableCaption}};
        for (int i = 0; i < 2; ++i) {
            const int x = left_ + i * half;
            auto* picture = Picture(page_, photos[i].picture, kPhotoSize);
            picture->setObjectName(photos[i].name);
            picture->move(x + (half - kPhotoSize.width()) / 2, y_);
            auto* caption = new QLabel(photos[i].caption, page_);
            caption->setFont(ArialPixels(kBodyPixels, true));
            caption->setAlignment(Qt::AlignHCenter);
            caption->setWordWrap(true);
            caption->setGeometry(x, y_ + kPhotoSize.height() + 6, half,
                                 caption->heightForWidth(half));
            captionBottom = std::max(captionBottom, caption->geometry().bottom() + 1);
        }
        y_ = captionBottom;
    }

    // The two wiring diagrams, each in a rounded frame above its caption.
    void WiringFrames(const QString& directCaption, const QString& converterCaption) {
        y_ += 16;
        const int gap = 16;
        const int frameWidth = (width_ - gap) / 2;
        const int captionWidth = frameWidth - 24;
        const struct {
            const char* picture;
            const QString& caption;
        } frames[] = {{":/pictures/wiring-direct.svg", directCaption},
                      {":/pictures/wiring-converter.svg", converterCaption}};
        QFont captionFont = ArialPixels(kBodyPixels);
        int captionHeight = 0;
        std::vector<QLabel*> captions;
        std::vector<QWidget*> outlines;
        for (int i = 0; i < 2; ++i) {
            auto* frame = new OutlineFrame(page_, kFrameColor, 1, 12, QColor());
            frame->setObjectName(QString("Shape%1").arg(i + 1));
            auto* picture = Picture(frame, frames[i].picture, kWiringSize);
            picture->setObjectName(QString("ImageWiring%1").arg(i + 1));
            picture->move((frameWidth - kWiringSize.width()) / 2, 12);
            auto* caption = new QLabel(frames[i].caption, frame);
            caption->setFont(captionFont);
            caption->setAlignment(Qt::AlignHCenter);
            caption->setWordWrap(true);
            captionHeight = std::max(captionHeight, caption->heightForWidth(captionWidth));
            captions.push_back(caption);
            outlines.push_back(frame);
        }
        const int frameHeight = 12 + kWiringSize.height() + 8 + captionHeight + 12;
        for (int i = 0; i < 2; ++i) {
            outlines[static_cast<std::size_t>(i)]->setGeometry(left_ + i * (frameWidth + gap), y_,
                                                               frameWidth, frameHeight);
            captions[static_cast<std::size_t>(i)]->setGeometry(12, 12 + kWiringSize.height() + 8,
                                                               captionWidth, captionHeight);
        }
        y_ += frameHeight;
    }

    // The toolbar's status label as it looks once the welder answers.
    void ConnectedSample(const QString& text) {
        y_ += 8;
        auto* label = new QLabel(text, page_);
        label->setObjectName("ConnectedSample");
        label->setFont(ArialPixels(15));
        SetTextColor(label, Qt::black);
        SetFill(label, kLime);
        label->setContentsMargins(12, 3, 12, 3);
        label->adjustSize();
        label->move(left_ + 24, y_);
        y_ += label->height();
    }

    // A command by its toolbar glyph and its name in bold, with what it does
    // underneath.
    void CommandEntry(const HelpCommand& command) {
        y_ += 12;
        NameWithGlyph(command);
        y_ += 2;
        Text(page_, command.description, kGlyph + 8, width_ - kGlyph - 8, ArialPixels(kBodyPixels),
             Qt::black);
    }

    void NameWithGlyph(const HelpCommand& command) {
        const int textLeft = kGlyph + 8;
        if (command.glyph != nullptr) {
            auto* glyph = Picture(page_, QString(":/glyphs/%1.svg").arg(command.glyph),
                                  QSize(kGlyph, kGlyph));
            glyph->move(left_, y_);
        }
        Text(page_, command.name, textLeft, width_ - textLeft, ArialPixels(kBodyPixels, true),
             Qt::black);
    }

    // A key in bold at the left, its command beside it.
    void KeyLine(const QString& keys, const QString& command) {
        constexpr int kKeysWidth = 130;
        y_ += 2;
        const int top = y_;
        Text(page_, keys, 0, kKeysWidth, ArialPixels(kBodyPixels, true), Qt::black);
        const int keysBottom = y_;
        y_ = top;
        Text(page_, command, kKeysWidth, width_ - kKeysWidth, ArialPixels(kBodyPixels), Qt::black);
        y_ = std::max(y_, keysBottom);
    }

    void Space(int pixels) { y_ += pixels; }

    int Bottom() const { return y_; }

  private:
    QLabel* Text(QWidget* parent, const QString& text, int indent, int width, const QFont& font,
                 const QColor& color) {
        auto* label = new QLabel(text, parent);
        label->setFont(font);
        SetTextColor(label, color);
        label->setWordWrap(true);
        label->setGeometry(left_ + indent, y_, width, label->heightForWidth(width));
        y_ += label->height();
        return label;
    }

    static QLabel* Picture(QWidget* parent, const QString& path, QSize size) {
        auto* label = new QLabel(parent);
        label->setPixmap(tav::shell::SvgPixmap(path, size));
        label->resize(size);
        return label;
    }

    QWidget* page_;
    int left_;
    int width_;
    int y_;
};

// Lays the manual out on `page`; returns where it ends.
int BuildManual(QWidget* page, const HelpManual& m) {
    ManualPage out(page);
    out.TitleBlock(m.title);

    out.Heading(m.connectHeading);
    out.Paragraph(m.connectDirect);
    out.Paragraph(m.connectConverter);
    out.Photos(m.converterCaption, m.cableCaption);
    out.WiringFrames(m.directCaption, m.viaConverterCaption);
    out.Space(8);
    out.Paragraph(m.driverNote, kRed, true)->setObjectName("DriverNote");

    out.Heading(m.startHeading);
    out.Paragraph(m.startConnect);
    out.ConnectedSample(m.connectedStatus);
    out.Paragraph(m.startCommands);
    for (std::size_t i = 0; i < m.tools.size(); ++i) {
        out.CommandEntry(m.tools[i]);
        if (static_cast<int>(i) == m.eraseIndex) {
            out.Paragraph(m.eraseWarning, kRed, true, kGlyph + 8)->setObjectName("EraseWarning");
        }
    }

    out.Heading(m.tablesHeading);
    out.Paragraph(m.tablesAdvice, Qt::black, true);
    out.Space(6);
    out.TextBox(m.tablesText);

    out.Heading(m.operationsHeading);
    for (const HelpCommand& operation : m.operations) {
        out.Space(16);
        out.NameWithGlyph(operation);
        out.TextBox(operation.description, kGlyph + 8);
    }

    out.Heading(m.textHeading);
    out.TextBox(m.textText);

    for (const HelpManual::Section& section : m.sections) {
        out.Heading(section.heading);
        out.TextBox(section.text);
    }

    out.Heading(m.keysHeading);
    out.Paragraph(m.keysIntro);
    out.Space(4);
    for (const HelpManual::Key& key : m.keys) {
        out.KeyLine(key.keys, key.command);
    }
    return out.Bottom();
}

}  // namespace

QScrollArea* MakeManualScrollBox(QDialog* window, QSize pageSize, const HelpManual& manual) {
    SetFill(window, kPageColor);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* box = new QScrollArea(window);
    box->setObjectName("ScrollBox");
    box->setFrameShape(QFrame::NoFrame);
    box->setWidgetResizable(false);
    SetFill(box->viewport(), kPageColor);
    auto* page = new QWidget;
    page->setObjectName("Page");
    page->setFixedSize(pageSize);
    SetFill(page, kPageColor);
    // The page is as long as designed, or longer when the manual needs it.
    const int bottom = BuildManual(page, manual) + 2 * kMargin;
    page->setFixedSize(pageSize.width(), std::max(pageSize.height(), bottom));
    box->setWidget(page);
    layout->addWidget(box);
    return box;
}

}  // namespace tav::help
