#include "forms/_sprav.h"

#include "controls/Accessibility.h"
#include "controls/Fonts.h"
#include "controls/Guard.h"
#include "controls/Look.h"
#include "controls/WindowFrame.h"
#include "controls/WindowPlacement.h"
#include "graphics/Colors.h"
#include "graphics/Picture.h"
#include "platform/Cp1251.h"
#include "platform/Errors.h"
#include "platform/SafeFile.h"
#include "platform/StringList.h"
#include "platform/TextEncoding.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QStringList>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <optional>
#include <utility>

namespace {

// The help text is there to be read, not picked at: mouse presses on the text never reach it,
// so they neither place a caret nor select; the wheel and the scroll bar still scroll.
class MouseBlocker : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            return true;
        default:
            return false;
        }
    }
};

// A text read ahead for the next help window.
std::optional<QString>& readAhead() {
    static std::optional<QString> text;
    return text;
}

} // namespace

void readHelpAhead() {
    readAhead() = QString();
    platform::guarded([] { *readAhead() = TForm5::readHelpText(); });
}

void forgetHelpReadAhead() {
    readAhead().reset();
}

TForm5::TForm5(QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("Form5"));
    installControlAccessibility();
    setWindowTitle(QStringLiteral("Справка"));
    // 435 x 300 with its frame: the client area of the classic frame is 427 x 273.
    resize(427, 273);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setTextInteractionFlags(Qt::TextSelectableByKeyboard);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setContextMenuPolicy(Qt::NoContextMenu);
    Memo1->setFont(controls::courierFont(12));
    QPalette memoPalette = Memo1->palette();
    memoPalette.setColor(QPalette::Base, platform::toQColor(platform::clBtnFace));
    memoPalette.setColor(QPalette::Text, platform::toQColor(platform::clWindowText));
    Memo1->setPalette(memoPalette);
    Memo1->viewport()->installEventFilter(new MouseBlocker(Memo1));
    Memo1->setAccessibleName(windowTitle());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Memo1);

    platform::centreOnFirstShow(this);
    platform::frameWindow(this, platform::TitleButtons::All);
    platform::guarded([this] { FormCreate(); });
}

QString TForm5::readHelpText() {
    const QString fileName = QStringLiteral("kelto.ref");
    // Help files copied from Windows disks often carry an upper-case name.
    platform::InputFile file(platform::resolveTestFilePath("kelto.ref"));
    file.requireRegular(fileName);
    // The capacity holds on the bytes read, not on the size the file claims.
    QByteArray bytes;
    try {
        if (!platform::readAll(file, bytes, size_t(kMemoCapacity), fileName))
            throw platform::Exception(QStringLiteral("Text exceeds memo capacity"));
    } catch (const platform::EInOutError&) {
        throw platform::EFOpenError(fileName);
    }
    // The text ends at its first NUL byte; a help file saved in UTF-8 is read as its author meant.
    if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0)
        bytes.truncate(nul);
    size_t size = size_t(bytes.size());
    platform::toCp1251IfUtf8(bytes.data(), size);
    bytes.truncate(qsizetype(size));
    platform::StringList lines;
    lines.loadFromBytes(std::string_view(bytes.constData(), size_t(bytes.size())));
    bytes = QByteArray();
    return platform::fromCp1251Lines(lines);
}

void TForm5::FormCreate() {
    if (readAhead()) {
        fillMemo(std::exchange(readAhead(), std::nullopt).value());
        return;
    }
    fillMemo(readHelpText());
}

void TForm5::keyPressEvent(QKeyEvent* event) {
    // Escape closes the window as its close box does (the text box lets the key through).
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TForm5::fillMemo(const QString& text) {
    // The text box lays out a paragraph as a whole, and it lays out a change inside one
    // paragraph on the spot: a help file of one long line cost seconds at start-up. Here the text
    // goes in after an empty first line, which is then taken away, all in one edit that joins
    // two paragraphs, with the layout silent: the text is laid out only when it is shown. The
    // caret stays at the start, before every change, so nothing measures the text meanwhile.
    Memo1->setUndoRedoEnabled(false);
    Memo1->setPlainText(QStringLiteral("\n"));
    QTextDocument* document = Memo1->document();
    QAbstractTextDocumentLayout* layout = document->documentLayout();
    QSignalBlocker silent(layout);
    // Inside an edit block setPosition measures nothing (movePosition would).
    QTextCursor edit(document);
    edit.beginEditBlock();
    edit.setPosition(1);
    edit.insertText(text);
    edit.setPosition(0);
    edit.setPosition(1, QTextCursor::KeepAnchor);
    edit.removeSelectedText();
    edit.endEditBlock();
    silent.unblock();
    emit layout->documentSizeChanged(layout->documentSize());
    emit layout->update();
}
