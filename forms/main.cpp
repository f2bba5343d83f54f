#include "forms/main.h"

#include "controls/BitBtn.h"
#include "controls/Fonts.h"
#include "controls/Guard.h"
#include "controls/Look.h"
#include "controls/TopLineBevel.h"
#include "controls/WindowFrame.h"
#include "controls/WindowPlacement.h"
#include "controls/crLabel.h"
#include "forms/FirstFrame.h"
#include "forms/_sprav.h"
#include "graphics/Colors.h"
#include "platform/Cp1251.h"
#include "quiz/TestState.h"
#include "quiz/TopicScan.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QStyledItemDelegate>

namespace {

constexpr int kItemHeight = 17;

// Every entry of the topic list is one fixed-height row, an empty title included.
class FixedRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(kItemHeight);
        return size;
    }
};

platform::TBitBtn* makeButton(QWidget* parent, const char* name, platform::TBitBtnKind kind,
                              const QString& caption, QRect geometry) {
    auto* button = new platform::TBitBtn(parent);
    button->setObjectName(QLatin1String(name));
    button->setKind(kind);
    button->setCaption(caption);
    button->setGeometry(geometry);
    // A focused button takes Enter itself; Enter anywhere else goes to the default button.
    button->setAutoDefault(true);
    return button;
}

} // namespace

TForm1::TForm1(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(platform::applicationTitle());
    setFont(controls::windowFont());
    QPalette windowPalette = palette();
    windowPalette.setColor(QPalette::WindowText, platform::toQColor(platform::clBlack));
    setPalette(windowPalette);
    setFixedSize(573, 221);

    crLabel1 = new TcrLabel(this);
    crLabel1->setObjectName(QStringLiteral("crLabel1"));
    crLabel1->setGeometry(222, 4, 132, 22);
    crLabel1->setLabelFont(controls::courierFont(19, true));
    crLabel1->setFontColor(platform::clNavy);
    crLabel1->setShadowColor(platform::clGray);
    crLabel1->setShadowDepth(1);
    crLabel1->setTextStyle(tsShadow);
    crLabel1->setCaption(QStringLiteral("Выбери тему:"));

    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setGeometry(4, 32, 565, 145);
    ListBox1->setFont(controls::courierFont(15));
    QPalette listPalette = ListBox1->palette();
    listPalette.setColor(QPalette::Base, platform::toQColor(platform::clBtnFace));
    listPalette.setColor(QPalette::Text, platform::toQColor(platform::clBlack));
    ListBox1->setPalette(listPalette);
    ListBox1->setItemDelegate(new FixedRowDelegate(ListBox1));
    ListBox1->setUniformItemSizes(true);
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox1->setSortingEnabled(false);
    ListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ListBox1->setAccessibleName(crLabel1->caption());

    Bevel1 = new TopLineBevel(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setGeometry(4, 184, 565, 9);

    using platform::TBitBtnKind;
    BitBtn2 = makeButton(this, "BitBtn2", TBitBtnKind::bkAbort, QStringLiteral("Выход"),
                         QRect(4, 192, 109, 25));
    BitBtn3 = makeButton(this, "BitBtn3", TBitBtnKind::bkHelp, QStringLiteral("Справка"),
                         QRect(232, 192, 109, 25));
    BitBtn1 = makeButton(this, "BitBtn1", TBitBtnKind::bkOK, QStringLiteral("Продолжить"),
                         QRect(460, 192, 109, 25));
    BitBtn1->setDefault(true);

    setTabOrder(ListBox1, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
    setTabOrder(BitBtn2, BitBtn3);
    ListBox1->setFocus();

    // As in the classic single-selection list box, the learner cannot leave the list with
    // nothing selected (a Ctrl+click would otherwise unselect the entry).
    connect(ListBox1, &QListWidget::itemSelectionChanged, this, platform::guard([this] {
                if (ListBox1->selectedItems().isEmpty() && ListBox1->currentItem())
                    ListBox1->currentItem()->setSelected(true);
            }));
    connect(BitBtn1, &QPushButton::clicked, this, platform::guard([this] { Button1Click(); }));
    connect(BitBtn2, &QPushButton::clicked, this, platform::guard([this] { BitBtn2Click(); }));
    connect(BitBtn3, &QPushButton::clicked, this, platform::guard([this] { BitBtn3Click(); }));

    platform::centreOnFirstShow(this);
    platform::frameWindow(this, platform::TitleButtons::None);
    FormCreate();
}

void TForm1::FormCreate() {
    platform::guarded([this] {
        quiz::TopicFiles.clear();
        // An entry that cannot be read is reported and left out; the scan goes on with the
        // next one, so one bad file never hides the tests after it. The titles go into the
        // list in one insertion, which lays the list out once.
        QStringList titles;
        quiz::forEachTopicEntry(
            QStringLiteral("."),
            [&titles](quiz::Topic&& topic) {
                quiz::TopicFiles.append(std::move(topic.file));
                titles.append(platform::fromCp1251(topic.title));
            },
            [](const std::string&, const platform::Exception& error) {
                platform::reportError(error);
            });
        ListBox1->addItems(titles);
        if (ListBox1->count() > 0)
            ListBox1->setCurrentRow(0);
    });
    // Every test start needs these, whatever the scan met.
    platform::guarded([] {
        quiz::TestLines.clear();
        quiz::clearQuestions(quiz::Questions, quiz::Pictures::keep);
    });
}

void TForm1::FormCloseQuery(bool& canClose) {
    canClose = true;
}

void TForm1::Button1Click() {
    finishCreation();
    // The test run loads the chosen test and starts it (TestRun).
    emit testChosen();
}

void TForm1::BitBtn2Click() {
    close();
}

void TForm1::BitBtn3Click() {
    finishCreation();
    // Shown beside the menu, not modally; an open help window is left as it is.
    if (Form5 && !Form5->isVisible())
        Form5->show();
}

int TForm1::selectedIndex() const {
    const QList<QListWidgetItem*> selected = ListBox1->selectedItems();
    return selected.isEmpty() ? -1 : ListBox1->row(selected.first());
}

void TForm1::closeEvent(QCloseEvent* event) {
    bool canClose = true;
    platform::guarded([&] { FormCloseQuery(canClose); });
    if (!canClose) {
        event->ignore();
        return;
    }
    event->accept();
    emit closed();
}

void TForm1::keyPressEvent(QKeyEvent* event) {
    // Enter that no focused button took (the list lets it through) presses the default button.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (BitBtn1->isVisible() && BitBtn1->isEnabled())
            BitBtn1->click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void releaseLists() {
    quiz::TopicFiles.clear();
    quiz::TestLines.clear();
    quiz::clearQuestions(quiz::Questions, quiz::Pictures::keep);
}
