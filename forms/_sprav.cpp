#include "forms/_sprav.h"

#include "controls/Accessibility.h"
#include "platform/Colors.h"
#include "platform/Cp1251.h"
#include "platform/Errors.h"
#include "platform/Guard.h"
#include "platform/Look.h"
#include "platform/Picture.h"
#include "platform/StringList.h"
#include "platform/WindowFrame.h"
#include "platform/WindowPlacement.h"

#include <QEvent>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QStringList>
#include <QVBoxLayout>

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

} // namespace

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
    Memo1->setFont(platform::makeFont(QStringLiteral("Courier New"), 12));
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

void TForm5::FormCreate() {
    const QString fileName = QStringLiteral("kelto.ref");
    // Help files copied from Windows disks often carry an upper-case name.
    const QString path = platform::resolveTestFileName("kelto.ref");
    if (QFileInfo(path).size() > kMemoCapacity)
        throw platform::Exception(QStringLiteral("Text exceeds memo capacity"));
    platform::StringList lines;
    lines.loadFromFile(path, fileName);
    QStringList text;
    text.reserve(lines.count());
    for (std::string_view line : lines.lines())
        text.append(platform::fromCp1251(line));
    Memo1->setPlainText(text.join(QLatin1Char('\n')));
}
