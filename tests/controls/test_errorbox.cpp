// The real error box, headless: the message word for word under the program's title, below it
// the file and the learner's Russian line, its one button Qt's "OK" with Qt's Russian texts
// loaded; a guarded handler's failure reaches it and the program goes on.

#include "controls/Guard.h"
#include "platform/Errors.h"
#include "platform/QtTranslation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

namespace {

struct SeenBox {
    QString title;
    QString text;
    QString informative;
    QStringList buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Runs show() while a zero timer waits for the box that it opens, records the box and presses
// its one button, as a learner does.
SeenBox seenBox(const std::function<void()>& show) {
    SeenBox seen;
    bool pressed = false;
    std::function<void()> poll;
    poll = [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!box || !box->isVisible())
                continue;
            seen.title = box->windowTitle();
            seen.text = box->text();
            seen.informative = box->informativeText();
            seen.icon = box->icon();
            for (QAbstractButton* button : box->buttons())
                seen.buttons << button->text();
            QTest::mouseClick(box->buttons().value(0), Qt::LeftButton);
            pressed = true;
            return;
        }
        QTimer::singleShot(10, qApp, poll);
    };
    QTimer::singleShot(0, qApp, poll);
    show();
    if (!pressed)
        seen.title = QStringLiteral("no box");
    return seen;
}

} // namespace

class TestErrorBox : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        platform::setErrorSink({});
        platform::setErrorDetailSink({});
        QVERIFY(platform::installQtRussian(*qApp));
        // Qt's texts are Russian from now on.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Отмена"));
        QCOMPARE(QCoreApplication::translate("QFileDialog", "&Choose"), QStringLiteral("&Выбрать"));
    }

    void box_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("informative");
        QTest::newRow("a message that names no file")
            << "File access denied"
            << "kelto.ref"
            << "File access denied."
            << "Файл: kelto.ref\nФайл не открывается: нет доступа, или это не обычный файл. "
               "Сообщите учителю.";
        QTest::newRow("a message that names its file")
            << "Cannot open file kelto.ref" << QString() << "Cannot open file kelto.ref."
            << "Нужный программе файл не найден или не открывается. Сообщите учителю.";
        QTest::newRow("the index error keeps its parenthesis")
            << "List index out of bounds (-1)" << QString() << "List index out of bounds (-1)"
            << "В папке нет тестов, или в файле теста не хватает строк. Сообщите учителю.";
    }
    void box() {
        QFETCH(QString, message);
        QFETCH(QString, fileName);
        QFETCH(QString, text);
        QFETCH(QString, informative);
        const SeenBox seen = seenBox([&] { platform::reportErrorText(message, fileName); });
        QCOMPARE(seen.title, platform::applicationTitle());
        QCOMPARE(seen.text, text);
        QCOMPARE(seen.informative, informative);
        QCOMPARE(seen.icon, QMessageBox::Critical);
        // Qt's Russian texts keep "OK" in Latin letters, as the button's name always was.
        QCOMPARE(seen.buttons, QStringList{QStringLiteral("OK")});
    }

    void guardedFailureReachesTheBox() {
        bool after = false;
        const SeenBox seen = seenBox([&] {
            platform::guarded([] { throw platform::EConvertError(QStringLiteral("x")); });
            after = true;
        });
        QCOMPARE(seen.text, QStringLiteral("'x' is not a valid integer value."));
        QCOMPARE(seen.informative,
                 QStringLiteral("В ключе теста не хватает цифр, или в нём стоит не цифра. "
                                "Сообщите учителю."));
        QVERIFY(after);
    }
};

QTEST_MAIN(TestErrorBox)
#include "test_errorbox.moc"
