// The help window: what it reads from "kelto.ref", how it looks, and what the mouse may do.

#include "controls/Guard.h"
#include "controls/Look.h"
#include "forms/_sprav.h"
#include "graphics/Colors.h"
#include "platform/Cp1251.h"
#include "tests/TestFiles.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using testfiles::writeFile;

namespace {

// Checks a help window built anew in each test, inside a temporary folder made the current
// directory, because the window looks for kelto.ref there. init() redirects error boxes into
// m_boxes before create() runs, since constructing the window already reads the file and may
// report a failure. A test therefore writes its file first, then creates the window, then compares
// boxes, memo text and window state. cleanup() undoes the redirection and leaves the folder before
// deleting it.
const QStringList kLines{QStringLiteral("Как пройти тест"), QString(),
                         QStringLiteral("Выберите тему и нажмите «Продолжить»."),
                         QStringLiteral("  отступ сохраняется  ")};

// Puts lineEnd after the last line too, so four lines give four line ends; an empty list gives no
// bytes.
QByteArray helpBytes(const QStringList& lines, const QByteArray& lineEnd) {
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += QByteArray::fromStdString(platform::toCp1251(line)) + lineEnd;
    return bytes;
}

} // namespace

class TestHelp : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void reading_data();
    void reading();
    void tooLarge();
    void windowSettings();
    void mouseLeavesText();
    void escapeCloses();
    void placeKeptAfterFirstShow();

private:
    // The file must be in place before this call. The caller owns the window, which is destroyed
    // when the test returns, before cleanup() removes the folder.
    std::unique_ptr<TForm5> create();

    std::unique_ptr<QTemporaryDir> m_dir;
    // Error texts in the order they came, since init() or the last clear().
    QStringList m_boxes;
    QString m_oldCurrent;
};

void TestHelp::initTestCase() {
    platform::applyLook(*qApp);
    m_oldCurrent = QDir::currentPath();
}

void TestHelp::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir::setCurrent(m_dir->path()));
    m_boxes.clear();
    // The sink captures this, so cleanup() has to replace it before the object goes away.
    platform::setErrorSink([this](const QString& text) { m_boxes << text; });
}

void TestHelp::cleanup() {
    platform::setErrorSink({});
    // Leave the folder before m_dir deletes it; otherwise the process would stand in a removed
    // directory and relative names would no longer resolve.
    QDir::setCurrent(m_oldCurrent);
    m_dir.reset();
}

std::unique_ptr<TForm5> TestHelp::create() {
    return std::make_unique<TForm5>();
}

void TestHelp::reading_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("boxes");
    // Three newlines for four lines: the line end that closes the file must not show as an extra
    // empty line.
    const QString joined = kLines.join(QLatin1Char('\n'));
    QTest::newRow("CR LF") << "kelto.ref" << helpBytes(kLines, "\r\n") << joined << QStringList();
    QTest::newRow("CR") << "kelto.ref" << helpBytes(kLines, "\r") << joined << QStringList();
    QTest::newRow("LF") << "kelto.ref" << helpBytes(kLines, "\n") << joined << QStringList();
    // Matters where file names are case-sensitive: the name must be found in either case.
    QTest::newRow("upper-case name")
        << "KELTO.REF" << helpBytes(kLines, "\r\n") << joined << QStringList();
    // An empty file is no error, unlike a missing one: the memo stays empty and no box appears.
    QTest::newRow("empty file") << "kelto.ref" << QByteArray() << QString() << QStringList();
    // A help text saved by a Linux editor reads as meant; what Windows-1251 lacks becomes "?".
    QTest::newRow("UTF-8") << "kelto.ref" << (kLines.join(QLatin1Char('\n')) + "\n").toUtf8()
                           << joined << QStringList();
    // The mark must leave no character behind, and the emoji, two UTF-16 units in a QString, must
    // become a single "?".
    QTest::newRow("UTF-8 with a byte order mark and a character outside Windows-1251")
        << "kelto.ref" << QByteArray("\xEF\xBB\xBF") + QStringLiteral("Справка 😀\r\n").toUtf8()
        << QStringLiteral("Справка ?") << QStringList();
    // An empty name tells reading() to create nothing.
    QTest::newRow("missing") << QString() << QByteArray() << QString()
                             << QStringList{QStringLiteral("Cannot open file kelto.ref.")};
    // The trailing slash tells reading() to make a folder: "kelto.ref/" is chopped to "kelto.ref".
    QTest::newRow("folder of that name")
        << "kelto.ref/" << QByteArray() << QString()
        << QStringList{QStringLiteral("Cannot open file kelto.ref.")};
}

void TestHelp::reading() {
    QFETCH(QString, fileName);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QStringList, boxes);
    if (fileName.endsWith(QLatin1Char('/')))
        QVERIFY(QDir().mkdir(fileName.chopped(1)));
    else if (!fileName.isEmpty())
        writeFile(fileName, bytes);

    const auto form = create();
    // Compared before show(), which proves that the constructor did the reading and the reporting.
    QCOMPARE(m_boxes, boxes);
    QCOMPARE(form->Memo1->toPlainText(), text);
    QVERIFY(!form->isVisible());

    // Read once: a later change of the file shows nowhere.
    if (!fileName.isEmpty() && !fileName.endsWith(QLatin1Char('/')))
        writeFile(fileName, "changed");
    form->show();
    QCOMPARE(form->Memo1->toPlainText(), text);
}

void TestHelp::tooLarge() {
    // One byte over the limit. Plain ASCII keeps bytes and characters equal, so the same number
    // serves for the count below.
    QByteArray bytes(int(kMemoCapacity) + 1, 'a');
    writeFile(QStringLiteral("kelto.ref"), bytes);
    const auto form = create();
    QCOMPARE(m_boxes, QStringList{QStringLiteral("Text exceeds memo capacity.")});
    QVERIFY(form->Memo1->toPlainText().isEmpty());

    // The largest text taken is shown whole.
    m_boxes.clear();
    bytes.chop(1);
    writeFile(QStringLiteral("kelto.ref"), bytes);
    const auto largest = create();
    QVERIFY(m_boxes.isEmpty());
    // characterCount() includes the final paragraph separator, so even an empty document counts 1;
    // hence the subtraction.
    QCOMPARE(largest->Memo1->document()->characterCount() - 1, int(kMemoCapacity));
}

void TestHelp::windowSettings() {
    writeFile(QStringLiteral("kelto.ref"), helpBytes(kLines, "\r\n"));
    const auto form = create();
    QCOMPARE(form->windowTitle(), QStringLiteral("Справка"));
    QCOMPARE(form->size(), QSize(427, 273));
    // Equal minimum and maximum sizes would make the window impossible to resize.
    QVERIFY(form->minimumSize() != form->maximumSize());
    const Qt::WindowFlags flags = form->windowFlags();
    // The mask strips the hint bits, leaving the window type to compare.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Window);
    // This hint would switch off the default title bar and its buttons.
    QVERIFY(!(flags & Qt::CustomizeWindowHint));

    QPlainTextEdit* memo = form->Memo1;
    form->show();
    QCOMPARE(memo->geometry(), form->rect());
    form->resize(500, 400);
    // Checked again after the resize, so a memo merely given the starting size would fail.
    QCOMPARE(memo->geometry(), form->rect());
    QVERIFY(memo->isReadOnly());
    QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(memo->font().family(), QStringLiteral("Courier New"));
    QCOMPARE(memo->font().pixelSize(), 12);
    QCOMPARE(memo->palette().color(QPalette::Base), platform::toQColor(platform::clBtnFace));

    // A line wider than the box wraps onto more rows.
    memo->setPlainText(QStringLiteral("слово ").repeated(200));
    QApplication::processEvents();
    // A plain text edit's layout measures height in lines, not pixels. The text is one paragraph
    // of 200 six-character pieces, 1200 characters, so a height above 5 can come only from
    // wrapping.
    QVERIFY(memo->document()->documentLayout()->documentSize().height() > 5);
    QCOMPARE(memo->horizontalScrollBar()->maximum(), 0);

    // Closing only hides it.
    QVERIFY(form->close());
    QVERIFY(!form->isVisible());
    QCOMPARE(memo->toPlainText(), QStringLiteral("слово ").repeated(200));
}

// Escape closes the window as its close box does: hidden, its text kept, shown again by the
// menu's button as it was; other keys leave it open.
void TestHelp::escapeCloses() {
    writeFile(QStringLiteral("kelto.ref"), helpBytes(kLines, "\r\n"));
    const auto form = create();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    form->activateWindow();
    QTest::keyClick(form->Memo1, Qt::Key_Down);
    // Escape with Shift held counts as another key and must not close the window.
    QTest::keyClick(form->Memo1, Qt::Key_Escape, Qt::ShiftModifier);
    QVERIFY(form->isVisible());
    QTest::keyClick(form->Memo1, Qt::Key_Escape);
    QVERIFY(!form->isVisible());
    QCOMPARE(form->Memo1->toPlainText(), kLines.join(QLatin1Char('\n')));
    form->show();
    QVERIFY(form->isVisible());
    // Sent to the form this time, not the memo, so closing must work whichever of the two receives
    // the key.
    QTest::keyClick(form.get(), Qt::Key_Escape);
    QVERIFY(!form->isVisible());
    QVERIFY(m_boxes.isEmpty());
}

void TestHelp::mouseLeavesText() {
    QStringList many;
    // Enough lines to overflow the window, which the scrolling checks below depend on.
    for (int i = 0; i < 200; ++i)
        many << QStringLiteral("Строка справки номер %1").arg(i);
    writeFile(QStringLiteral("kelto.ref"), helpBytes(many, "\r\n"));
    const auto form = create();
    form->show();
    QPlainTextEdit* memo = form->Memo1;
    QWidget* viewport = memo->viewport();
    QCOMPARE(memo->textCursor().position(), 0);

    // The middle of the view lies over text far from the start, so a click the memo acted on would
    // move the cursor away from 0.
    const QPoint inside(viewport->width() / 2, viewport->height() / 2);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, inside);
    QCOMPARE(memo->textCursor().position(), 0);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, inside);
    QVERIFY(!memo->textCursor().hasSelection());
    // A drag from the first line to the middle would select several lines if the memo handled it.
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseMove(viewport, inside);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, inside);
    QVERIFY(!memo->textCursor().hasSelection());
    QCOMPARE(memo->textCursor().position(), 0);

    // The scroll bar and the wheel still scroll.
    QScrollBar* bar = memo->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QVERIFY(bar->value() > 0);
    // Back to the top, so that the last check can pass only through the wheel.
    bar->setValue(0);
    // An angle of -120 is one notch towards the user, which scrolls down; the pixel delta is left
    // null.
    QWheelEvent wheel(QPointF(inside), viewport->mapToGlobal(QPointF(inside)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    QVERIFY(bar->value() > 0);
}

void TestHelp::placeKeptAfterFirstShow() {
    writeFile(QStringLiteral("kelto.ref"), helpBytes(kLines, "\r\n"));
    const auto form = create();
    form->show();
    const QRect screen = form->screen()->availableGeometry();
    // Centres are whole pixels and halves are rounded, so a correctly centred window may be off by
    // one. The frame is measured, title bar included.
    QVERIFY(qAbs(form->frameGeometry().center().x() - screen.center().x()) <= 1);
    QVERIFY(qAbs(form->frameGeometry().center().y() - screen.center().y()) <= 1);

    form->move(10, 20);
    form->resize(300, 200);
    // Read back rather than taken as (10, 20), because a window manager may adjust the position
    // asked for.
    const QPoint place = form->pos();
    form->close();
    // A second show must not centre the window again or restore its first size.
    form->show();
    QCOMPARE(form->pos(), place);
    QCOMPARE(form->size(), QSize(300, 200));
}

QTEST_MAIN(TestHelp)
#include "test_help.moc"
