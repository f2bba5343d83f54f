#pragma once
// Shared by the test-run window tests: a folder of test files and pictures made for the
// session and made the working directory, the windows created as the program creates them,
// the error box replaced by a recorder, and the learner's actions: marking an option, pressing
// "Продолжить" and, in the feedback dialog, "Ok".

#include "controls/BitBtn.h"
#include "controls/Guard.h"
#include "controls/Look.h"
#include "controls/TImage.h"
#include "controls/crLabel.h"
#include "forms/Startup.h"
#include "forms/TestRun.h"
#include "forms/_dial.h"
#include "forms/_kelto.h"
#include "forms/_result.h"
#include "forms/main.h"
#include "platform/Cp1251.h"
#include "quiz/Clock.h"
#include "quiz/TestState.h"

#include <QAccessible>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace runfixture {

// The colour in the middle of the question window's picture (invalid when it shows none).
inline QColor shownPictureColour() {
    const QImage& picture = Form2->Image1->picture();
    if (picture.isNull())
        return {};
    return picture.pixelColor(picture.width() / 2, picture.height() / 2);
}

// The four options' captions as shown.
inline QStringList captions() {
    QStringList texts;
    for (int k = 1; k <= 4; ++k)
        texts << Form2->option(k)->text();
    return texts;
}

// A test file as the teachers write them: Windows-1251, CR LF.
inline void writeTest(const QString& dir, const QString& name, const QStringList& lines) {
    QFile file(dir + QLatin1Char('/') + name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    for (const QString& line : lines) {
        file.write(platform::toCp1251(line).c_str());
        file.write("\r\n");
    }
}

// The help text that the program reads at start-up.
inline void writeHelp(const QString& dir) {
    QFile file(dir + QStringLiteral("/kelto.ref"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(platform::toCp1251(QStringLiteral("Справка")).c_str());
}

// A small one-colour bitmap; the colour tells the pictures apart.
inline void writePicture(const QString& path, QColor color) {
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(color);
    QVERIFY(image.save(path, "BMP"));
}

// One question block: text lines, answer lines, and a picture line when picture is not empty.
inline QStringList question(const QStringList& text, const QStringList& answers,
                            const QString& picture = {}) {
    QStringList block{QStringLiteral("\\в\\")};
    for (int i = 0; i < text.size(); ++i) {
        if (i == text.size() - 1 && !picture.isEmpty())
            block << QStringLiteral("\\и\\") << picture;
        block << text[i];
    }
    block << QStringLiteral("\\о\\") << answers;
    return block;
}

inline QStringList testFile(const QString& title, const QList<QStringList>& questions,
                            const QString& key) {
    QStringList lines{title};
    for (const QStringList& block : questions)
        lines << block;
    lines << QStringLiteral("\\к\\") << key;
    return lines;
}

// Two questions whose right options are 2 ("Четыре") and 1 ("Белого").
inline QStringList twoQuestions(const QString& title) {
    return testFile(title,
                    {question({QStringLiteral("Сколько будет два плюс два?")},
                              {QStringLiteral("Три"), QStringLiteral("Четыре"),
                               QStringLiteral("Пять"), QStringLiteral("Шесть")}),
                     question({QStringLiteral("Какого цвета снег?")},
                              {QStringLiteral("Белого"), QStringLiteral("Красного"),
                               QStringLiteral("Синего"), QStringLiteral("Зелёного")})},
                    QStringLiteral("21"));
}

// The end of a test class's set-up: the default picture (one colour) and the help text that
// every start reads are written into the session's folder, which becomes the working
// directory; previousDir keeps the one before for leaveFolder.
inline void enterFolder(const QString& folder, QString& previousDir,
                        QColor defaultColour = Qt::gray) {
    writePicture(folder + QStringLiteral("/default.bmp"), defaultColour);
    writeHelp(folder);
    previousDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(folder));
}

// What the error box would have shown, in order.
inline QStringList& errors() {
    static QStringList recorded;
    return recorded;
}

// The five windows in the program's order, each created hidden, as at start-up.
inline void createWindows() {
    platform::setErrorSink([](const QString& text) { errors() << text; });
    platform::applyLook(*qApp);
    quiz::resetTestState();
    createForms();
}

inline void destroyWindows() {
    destroyForms();
    platform::setErrorSink({});
}

// The end of a test class: the windows destroyed, the working directory given back.
inline void leaveFolder(const QString& previousDir) {
    destroyWindows();
    QDir::setCurrent(previousDir);
}

// Each test function starts from the program as it starts, whatever the one before it did or
// failed to do: the test state reset, the windows built anew (the menu scanning the working
// directory), no error recorded.
inline void freshWindows() {
    destroyForms();
    createWindows();
    errors().clear();
}

// The session's folder with one test file, the working directory while a test class runs:
// enter() is its initTestCase, leave() its cleanupTestCase.
class SessionFolder {
public:
    QString path() const { return m_dir.path(); }
    void enter(const QString& testName, const QStringList& lines) {
        QVERIFY(m_dir.isValid());
        writeTest(path(), testName, lines);
        enterFolder(path(), m_previousDir);
    }
    void leave() { leaveFolder(m_previousDir); }

private:
    QTemporaryDir m_dir;
    QString m_previousDir;
};

// Every file of a folder with its size, time and content, to show that nothing was written.
inline QMap<QString, QByteArray> snapshot(const QString& dir) {
    QMap<QString, QByteArray> files;
    for (const QFileInfo& info : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden)) {
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        files.insert(
            info.fileName(),
            QByteArray::number(info.size()) + ' ' +
                QByteArray::number(info.lastModified().toMSecsSinceEpoch()) + ' ' +
                QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
    }
    return files;
}

// Selects the topic with this title in the menu and presses its "Продолжить".
inline void startTopic(const QString& title) {
    const QList<QListWidgetItem*> items = Form1->ListBox1->findItems(title, Qt::MatchExactly);
    QCOMPARE(items.size(), 1);
    Form1->ListBox1->setCurrentItem(items.first());
    QTest::mouseClick(Form1->BitBtn1, Qt::LeftButton);
}

// A click on the option's mark, as a learner does.
inline void markOption(int k) {
    QRadioButton* option = Form2->option(k);
    QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(6, option->height() / 2));
}

// What the feedback dialog showed while it was up.
struct Verdict {
    bool shown = false;
    QString first;
    QString second;
    platform::TColor firstFont = 0;
    platform::TColor firstShadow = 0;
    platform::TColor secondFont = 0;
    platform::TColor secondShadow = 0;
    bool clockRunning = true;
    QString clockText;
    // What a screen reader reads for the two lines.
    QString firstSpoken;
    QString secondSpoken;
    // Esc, pressed first, left the dialog up: it has no cancel button.
    bool stayedAfterEscape = false;
};

inline QString spokenName(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

// How a button is pressed: with the mouse, with Enter (the window's default button), or
// through a screen reader's press action.
enum class Press { Mouse, EnterKey, ScreenReader };

// Presses "Продолжить"; the feedback dialog is closed by its "Ok" from a zero-time timer, and
// a watchdog hides it should the press never come, so a failing test cannot hang.
// Presses a button through a screen reader's press action.
inline void pressForScreenReader(QWidget* button) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button);
    if (face && face->actionInterface())
        face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

inline Verdict pressContinue(Press ok = Press::Mouse, Press button = Press::Mouse) {
    Verdict seen;
    QTimer closer;
    closer.setInterval(0);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (seen.shown || !Form4->isVisible())
            return;
        seen.shown = true;
        seen.first = Form4->crLabel1->caption();
        seen.second = Form4->crLabel2->caption();
        seen.firstFont = Form4->crLabel1->fontColor();
        seen.firstShadow = Form4->crLabel1->shadowColor();
        seen.secondFont = Form4->crLabel2->fontColor();
        seen.secondShadow = Form4->crLabel2->shadowColor();
        seen.clockRunning = Form2->Timer1->isActive();
        seen.clockText = Form2->Edit1->text();
        seen.firstSpoken = spokenName(Form4->crLabel1);
        seen.secondSpoken = spokenName(Form4->crLabel2);
        QTest::keyClick(Form4, Qt::Key_Escape);
        seen.stayedAfterEscape = Form4->isVisible();
        if (ok == Press::Mouse) {
            QTest::mouseClick(Form4->BitBtn1, Qt::LeftButton);
            return;
        }
        if (ok == Press::EnterKey) {
            QTest::keyClick(Form4, Qt::Key_Return);
            return;
        }
        pressForScreenReader(Form4->BitBtn1);
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    watchdog.setInterval(10000);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        if (Form4->isVisible())
            Form4->hide();
    });
    closer.start();
    watchdog.start();
    if (button == Press::Mouse) {
        QTest::mouseClick(Form2->BitBtn1, Qt::LeftButton);
    } else if (button == Press::EnterKey) {
        // Enter where the learner just marked an option.
        QWidget* marked = Form2->Memo1;
        for (int k = 1; k <= 4; ++k)
            if (Form2->option(k)->isChecked())
                marked = Form2->option(k);
        QTest::keyClick(marked, Qt::Key_Return);
    } else {
        // The press action clicks a moment later, as a screen reader's press does.
        pressForScreenReader(Form2->BitBtn1);
        if (!QTest::qWaitFor([&] { return seen.shown && !Form4->isVisible(); }, 5000))
            qWarning("the feedback dialog did not come and go");
    }
    return seen;
}

inline Verdict answer(int k, Press press = Press::Mouse) {
    markOption(k);
    return pressContinue(press, press);
}

} // namespace runfixture
Q_DECLARE_METATYPE(runfixture::Press)
