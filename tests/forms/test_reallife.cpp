// Test files as teachers really bring them: names in Windows-1251, UTF-8 and ASCII, files saved
// in UTF-8, UTF-16, KOI8-R or CP866, real Windows-1251 texts, and each common mistake or habit.
// Each goes through the menu and a whole started test, which is compared with what the author
// meant, and through kelto-check, whose verdict must match: an error exactly when the learner
// gets something else than was written (or an error box), a note when the file shows as meant
// but has something to mend. Where the checker can mend the file, its corrected copy must then
// show as meant.

#include "RunFixture.h"
#include "platform/TextEncoding.h"
#include "quiz/Texts.h"
#include "tests/Cp1251Texts.h"
#include "tests/TestFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace runfixture;

namespace {

// The marker lines of a test file. Each has to stand alone on its line, exactly as written here: Q
// opens a question, P comes before the picture's file name, A before the four options and K before
// the key line. The rows below break them one at a time.
const QString Q = QStringLiteral("\\в\\");
const QString P = QStringLiteral("\\и\\");
const QString A = QStringLiteral("\\о\\");
const QString K = QStringLiteral("\\к\\");

// A question as its author meant it: the text the learner should read, the four options, the
// number of the right one and the colour of its picture (default.bmp is white).
struct Meant {
    QString text;
    QStringList options;
    // Counts from 1, like the digits of the key: for "2+2" with the options 3, 4, 5, 6 the right
    // one is 2. The default 0 names no option.
    int right = 0;
    // White is also the colour of default.bmp, so a question without its own picture needs no
    // colour in its intent.
    QColor picture = Qt::white;
};
using Intent = QList<Meant>;

// What the folder holds besides the test file.
enum Setup {
    // The values are separate bits that files() tests with &, so a row can combine them with |. A
    // further one has to be the next power of two.
    Plain = 0,
    NoDefaultPicture = 1,
    UnreadablePicture = 2, // reka.bmp is there but nobody may read it
    MixedNameOnDisk = 4,   // the picture's file is named with a Russian "е" as well
};

// Clean is exit code 0 with no problems, Note is exit code 0 with problems but no error among
// them, Error is exit code 1 with at least one error. runfixture has a type of the same name, so
// takeTest() spells that one out in full.
enum Verdict { Clean = 0, Note = 1, Error = 2 };

} // namespace

// Lets an Intent travel through the test table with addColumn and QFETCH. The macro has to stand
// at global scope, so the unnamed namespace is closed before it and opened again after it.
Q_DECLARE_METATYPE(Intent)

namespace {

// Each line gets a Windows line end, the last one too. A row that wants other line ends has to
// replace them in the result.
QByteArray windows1251(const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += QByteArray::fromStdString(platform::toCp1251(line)) + "\r\n";
    return bytes;
}

// Lines end in a bare LF here, unlike in windows1251(). With bom set, the three bytes EF BB BF
// come before the title, on the same line.
QByteArray utf8(const QStringList& lines, bool bom = false) {
    QByteArray bytes = bom ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    for (const QString& line : lines)
        bytes += line.toUtf8() + "\n";
    return bytes;
}

// The lines in another encoding, made by the system's iconv (as a teacher's editor would).
QByteArray iconvBytes(const QStringList& lines, const char* encoding, const QByteArray& bom = {}) {
    QProcess iconv;
    iconv.start(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("UTF-8"),
                                          QStringLiteral("-t"), QString::fromLatin1(encoding)});
    QByteArray text;
    for (const QString& line : lines)
        text += line.toUtf8() + "\r\n";
    // The whole text is written first and the channel then closed. iconv reads to the end of its
    // input, so without the close it would keep waiting and the call below would run into its ten
    // seconds.
    iconv.write(text);
    iconv.closeWriteChannel();
    if (!iconv.waitForFinished(10000) || iconv.exitCode() != 0)
        qWarning("iconv failed for %s", encoding);
    // The mark is put in front by hand because iconv writes none when the byte order is part of
    // the encoding's name, as in UTF-16LE.
    return bom + iconv.readAllStandardOutput();
}

// A test of one question: title, question text, four answers, key 2.
QStringList oneQuestion(const QString& title, const QString& text = QStringLiteral("Вопрос?")) {
    // By 0-based index: 0 title, 1 \в\, 2 text, 3 \о\, 4..7 options, 8 \к\, 9 key. Rows that need
    // a special title line take mid(1) of this and put their own line in front.
    return {title,
            Q,
            text,
            A,
            QStringLiteral("а"),
            QStringLiteral("б"),
            QStringLiteral("в"),
            QStringLiteral("г"),
            K,
            "2"};
}

// The defaults mirror those of oneQuestion(), including the right answer 2 for its key "2", so the
// two have to change together.
Intent oneMeant(const QString& text = QStringLiteral("Вопрос?"),
                const QStringList& options = {QStringLiteral("а"), QStringLiteral("б"),
                                              QStringLiteral("в"), QStringLiteral("г")},
                int right = 2) {
    return {{text, options, right}};
}

// Three questions, as most files in the table start out (line numbers are 0-based indexes):
//  1 \в\, 2 text, 3 \о\, 4..7 options; 8 \в\, 9 text, 10 \о\, 11..14; 15 \в\, 16 text, 17 \о\,
//  18..21; 22 \к\, 23 key.
QStringList threeQuestions() {
    // The key 211 has one digit for each question in order: option 2 ("4") for the first, option 1
    // for the other two. Rows address these lines by index, so a line added here would shift what
    // they break.
    return {QStringLiteral("Тема"),
            Q,
            QStringLiteral("Сколько будет 2+2?"),
            A,
            "3",
            "4",
            "5",
            "6",
            Q,
            QStringLiteral("Столица России?"),
            A,
            QStringLiteral("Москва"),
            QStringLiteral("Казань"),
            QStringLiteral("Омск"),
            QStringLiteral("Тула"),
            Q,
            QStringLiteral("Цвет снега?"),
            A,
            QStringLiteral("Белый"),
            QStringLiteral("Чёрный"),
            QStringLiteral("Синий"),
            QStringLiteral("Красный"),
            K,
            "211"};
}

Intent threeMeant() {
    // The right answers 2, 1, 1 repeat the key 211 of threeQuestions(). The intent is written out
    // separately rather than parsed from the lines, so that it stays the same when a row damages
    // the file.
    return {{QStringLiteral("Сколько будет 2+2?"), {"3", "4", "5", "6"}, 2},
            {QStringLiteral("Столица России?"),
             {QStringLiteral("Москва"), QStringLiteral("Казань"), QStringLiteral("Омск"),
              QStringLiteral("Тула")},
             1},
            {QStringLiteral("Цвет снега?"),
             {QStringLiteral("Белый"), QStringLiteral("Чёрный"), QStringLiteral("Синий"),
              QStringLiteral("Красный")},
             1}};
}

// Puts all lines of "with" in place of the one at index. Two lines make the file longer by one:
// replacing index 12 with "" and "Казань" leaves the blank at 12, "Казань" at 13 and moves "Омск"
// from 13 to 14. The list is a copy, so the caller's lines stay as they were.
QStringList replaced(QStringList lines, int index, const QStringList& with) {
    // The old line goes first, so the new ones can be inserted in order from the same index.
    lines.removeAt(index);
    for (int i = 0; i < with.size(); ++i)
        lines.insert(index + i, with[i]);
    return lines;
}

// A question with a picture (reka.bmp, green on disk) before a plain one.
QStringList pictureQuestion(const QString& pictureMarker, const QString& picture) {
    // By 0-based index: 0 title, 1 \в\, 2 picture marker, 3 picture name, 4 text, 5 \о\, 6..9
    // options; 10 \в\, 11 text, 12 \о\, 13..16 options; 17 \к\, 18 key. Both picture lines are
    // parameters because rows damage either of them.
    return {QStringLiteral("Реки"),
            Q,
            pictureMarker,
            picture,
            QStringLiteral("Какая река на рисунке?"),
            A,
            QStringLiteral("Дон"),
            QStringLiteral("Волга"),
            QStringLiteral("Обь"),
            QStringLiteral("Лена"),
            Q,
            QStringLiteral("Столица России?"),
            A,
            QStringLiteral("Москва"),
            QStringLiteral("Казань"),
            QStringLiteral("Омск"),
            QStringLiteral("Тула"),
            K,
            "21"};
}

Intent pictureMeant() {
    // Right answers 2 and 1 match the key "21". The second question is the one about the capital
    // from threeMeant(), which keeps the white default picture.
    return {{QStringLiteral("Какая река на рисунке?"),
             {QStringLiteral("Дон"), QStringLiteral("Волга"), QStringLiteral("Обь"),
              QStringLiteral("Лена")},
             2,
             Qt::green},
            threeMeant()[1]};
}

struct Check {
    // Stays -1 when the checker did not finish in time. files() expects 0 or 1, so such a run
    // fails there.
    int exitCode = -1;
    // Stays an empty object unless the checker printed exactly one line.
    QJsonObject json;
    QString text;
    QByteArray rawText;
};

// Runs kelto-check twice in the given folder, once for its JSON and once for its readable report.
// The working directory tells it what to check, and the exit code kept is that of the JSON run.
Check runCheck(const QString& dir) {
    Check check;
    const QString tool = QCoreApplication::applicationDirPath() + QStringLiteral("/kelto-check");
    QProcess process;
    process.setWorkingDirectory(dir);
    process.start(tool, {"--json"});
    if (!process.waitForFinished(30000))
        return check;
    check.exitCode = process.exitCode();
    // A single line with its newline splits into two parts, the second one empty. More lines, or a
    // missing newline, leave json empty, and the comparisons of file name and title in files()
    // then fail.
    const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
    if (lines.size() == 2 && lines[1].isEmpty())
        check.json = QJsonDocument::fromJson(lines[0]).object();
    // The same QProcess can start again once the first run has finished, and it keeps its working
    // directory.
    process.start(tool, {"--text"});
    if (process.waitForFinished(30000)) {
        check.rawText = process.readAllStandardOutput();
        check.text = QString::fromUtf8(check.rawText);
    }
    return check;
}

// What the windows did with the file, from the menu to the last answer.
struct Seen {
    // The text of the menu's only entry. It stays empty when the menu held none or several.
    QString menuTitle;
    // Stays empty when the test window never opened, which files() has to tell apart from a wrong
    // caption.
    QString caption;
    QStringList startBoxes; // from pressing the menu's "Продолжить"
    // Taken as soon as the test window is open, even if a box came up with it, so a half-shown
    // question can be compared as well.
    QString firstMemo;
    QStringList firstOptions;
    QStringList deviations; // every way the run differed from the author's intent
};

// Plays the learner who knows the right answers: opens the menu, starts the single test, finds
// each shown question in the intent, compares its options and picture, and gives the answer the
// author meant. Whatever differs is collected as text instead of failing at once, since for many
// rows a difference is the expected result. files() makes the test's folder current before the
// call.
Seen takeTest(const Intent& intent, const QString& title) {
    Seen seen;
    // Boxes left from an earlier run would count against this one; for a fixable row this function
    // runs twice.
    errors().clear();
    createWindows();
    if (!errors().isEmpty())
        seen.deviations << QStringLiteral("boxes at start-up: ") + errors().join('|');
    // The steps below use item 0, so one entry is required. With none or several the run ends
    // here, and the windows are destroyed on this way out too.
    if (Form1->ListBox1->count() != 1) {
        seen.deviations << QStringLiteral("menu entries: %1").arg(Form1->ListBox1->count());
        destroyWindows();
        return seen;
    }
    seen.menuTitle = Form1->ListBox1->item(0)->text();
    QTest::mouseClick(Form1->BitBtn1, Qt::LeftButton);
    // A copy of the boxes so far; the questions below can add more to errors(), and those belong
    // to deviations.
    seen.startBoxes = errors();
    // The window can be open although a box appeared: with three answer lines the row expects both
    // the list index box and the text of the question. So this looks at the window and not at the
    // boxes.
    if (Form2->isVisible()) {
        seen.caption = Form2->windowTitle();
        seen.firstMemo = Form2->Memo1->toPlainText();
        seen.firstOptions = captions();
        if (seen.caption != title)
            seen.deviations << QStringLiteral("caption ") + seen.caption;
    }
    // One flag for each intended question, so that a question shown a second time finds no match
    // and is reported.
    QList<bool> asked(intent.size(), false);
    int shown = 0;
    // Stops when the window closes, when a box appears, or after 12 questions. The cap ends a run
    // that would otherwise go on forever; the longest intent here has three questions.
    while (Form2->isVisible() && errors().isEmpty() && shown < 12) {
        const QString memo = Form2->Memo1->toPlainText();
        // Questions are found by their text and not by position, so this code does not depend on
        // the order in which they are asked. -1 means that no unasked question has this text.
        int j = -1;
        for (int i = 0; i < intent.size(); ++i)
            if (!asked[i] && intent[i].text == memo)
                j = i;
        if (j < 0) {
            seen.deviations << QStringLiteral("shown: ") + memo;
            break;
        }
        asked[j] = true;
        if (captions() != intent[j].options)
            seen.deviations << QStringLiteral("options: ") + captions().join('|');
        // Compares the colour alone: green stands for reka.bmp and white for default.bmp, so a
        // question that fell back to the default picture is noticed.
        if (shownPictureColour() != intent[j].picture)
            seen.deviations << QStringLiteral("picture: ") + shownPictureColour().name();
        // Chooses the option the author meant, not the one in the file's key. A key that says
        // something else then shows up as an answer graded wrong.
        const runfixture::Verdict verdict = answer(intent[j].right);
        // No verdict at all counts the same as a wrong one. The run goes on afterwards, so one bad
        // key digit does not hide differences in later questions.
        if (!verdict.shown || verdict.first == quiz::wrongVerdict())
            seen.deviations << QStringLiteral("graded wrong: ") + memo + QLatin1Char(' ') +
                                   verdict.second;
        ++shown;
    }
    // The order matters. A box explains a short run by itself, and a run that broke off already
    // has its deviation, so the count is reported just when nothing else was: two questions shown
    // of three give "asked 2 of 3". The results window is expected once all of them were asked.
    if (!errors().isEmpty())
        seen.deviations << QStringLiteral("boxes: ") + errors().join('|');
    else if (shown != intent.size() && seen.deviations.isEmpty())
        seen.deviations << QStringLiteral("asked %1 of %2").arg(shown).arg(intent.size());
    else if (shown == intent.size() && !Form3->isVisible())
        seen.deviations << QStringLiteral("no results window");
    destroyWindows();
    return seen;
}

// The name goes to the file system as the bytes it is, whatever the locale.
void writeNamed(const QString& dir, const QByteArray& name, const QByteArray& bytes) {
    // The folder is encoded by Qt, but the name is appended as raw bytes. A name in Windows-1251
    // is in general not valid UTF-8, so passing it through a QString could change it.
    const QByteArray path = QFile::encodeName(dir) + '/' + name;
    QFile file;
    // Opened with the system call because that takes a byte path. QFile gets just the descriptor,
    // and AutoCloseHandle makes it close that when it goes out of scope.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // A failed QVERIFY returns from this helper and not from its caller. The test is marked as
    // failed, but files() carries on.
    QVERIFY(fd >= 0);
    QVERIFY(file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Every line of the readable report is the file's title line, a line of the program's message,
// a problem as editors read it (FILE:LINE: ошибка: ...), the folder's lines or the totals; no
// raw control character anywhere.
QString reportFault(const QString& text, const QString& file) {
    // Returns the first fault as text, or an empty string for a well-formed report. A tab counts
    // as a fault too; the newline is the one control character let through. The range from U+007F
    // to U+009F covers DEL and the C1 controls.
    for (const QChar c : text)
        if ((c < QChar(0x20) && c != QLatin1Char('\n')) || (c >= QChar(0x7F) && c <= QChar(0x9F)))
            return QStringLiteral("raw control character U+%1").arg(c.unicode(), 4, 16);
    // The name is escaped because its dot would otherwise match any character. The line number is
    // optional, as a problem may concern no single line, and the \S at the end demands a message
    // after the colon: "pic.klt:4: ошибка: Вопрос 1..." fits.
    const QRegularExpression problem(QStringLiteral("^%1(:[0-9]+)?: (ошибка|замечание): \\S")
                                         .arg(QRegularExpression::escape(file)));
    // Blank lines between the parts of the report are skipped and so always allowed.
    for (const QString& line : text.split('\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(file + QStringLiteral(" — ")) || line == file ||
            line.startsWith(QStringLiteral("  тест не начнётся")) ||
            line == QStringLiteral("  в порядке") || line.startsWith(QStringLiteral("папка ")) ||
            line.startsWith(QStringLiteral("  kelto.ref")) ||
            line.startsWith(QStringLiteral(".: ")) || line.startsWith(QStringLiteral("Итого: ")))
            continue;
        // Whatever is none of the known lines above has to be a problem of this very file. A new
        // kind of report line must be added to that list or it is reported here.
        if (!problem.match(line).hasMatch())
            return QStringLiteral("not a report line: ") + line;
    }
    return {};
}

} // namespace

// One data-driven test. Qt Test calls initTestCase() first, takes the rows from files_data(), then
// runs files() once for each row with cleanup() after it.
class TestRealLife : public QObject {
    Q_OBJECT

private slots:
    // Also runs when a check in files() has failed and returned early, possibly with windows still
    // open. After a normal run takeTest() has already destroyed them, so this is then a second
    // call.
    void cleanup() {
        destroyWindows();
        // The row's temporary folder is local to files() and already removed by now. Without this
        // step the process would stay in a folder that no longer exists.
        QDir::setCurrent(m_oldCurrent);
    }
    void initTestCase() { m_oldCurrent = QDir::currentPath(); }

    void files_data();
    void files();

private:
    QString m_oldCurrent;
};

// The rows, each a file with its expected outcome in the menu, in the test and in the checker. The
// values of a row are streamed in the order of the columns and must have exactly their types,
// hence int(Plain) for an enum and QString() for an unused text.
void TestRealLife::files_data() {
    // Bytes and not text, since the same letters give different names on disk in Windows-1251 and
    // UTF-8.
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("setup");
    QTest::addColumn<QString>("title"); // in the menu ("*": whatever the checker says)
    QTest::addColumn<Intent>("intent"); // what the author meant
    QTest::addColumn<QStringList>("boxes"); // from the menu's "Продолжить" ({"*"}: not listed)
    // When this is set, options is compared as well. Together with a box it also says that the box
    // did not keep the question from showing, so the checker's JSON must then have no "error".
    QTest::addColumn<QString>("memo");      // the first question's text as shown (when set)
    QTest::addColumn<QStringList>("options"); // its four options as shown
    // Ties the two halves together: Error requires that the run differed from the intent, Clean
    // and Note require that it did not.
    QTest::addColumn<int>("verdict");         // the checker's: clean, note or error
    QTest::addColumn<QString>("warning");     // in its JSON warnings (none when empty, "*": any)
    QTest::addColumn<QString>("code");        // among its problems' codes (when set)
    QTest::addColumn<QString>("report");      // in its readable report
    QTest::addColumn<bool>("fixable");        // --fix writes a copy that shows as meant

    const QString title = QStringLiteral("Тема");
    const QStringList abcd{QStringLiteral("а"), QStringLiteral("б"), QStringLiteral("в"),
                           QStringLiteral("г")};
    const QByteArray good = windows1251(oneQuestion(title));
    // The bytes of a file name as a Windows-1251 system would write them.
    const auto name = [](const QString& s) {
        return QByteArray::fromStdString(platform::toCp1251(s));
    };
    // For rows where the boxes are not compared; the other checks of the run still apply.
    const QStringList any{"*"};
    const QStringList three = threeQuestions();
    const Intent meant3 = threeMeant();
    const QString topic = QStringLiteral("Тема");

    // Names, encodings and texts that work.
    QTest::newRow("a name in Windows-1251")
        << name(QStringLiteral("Тест.klt")) << good << int(Plain) << title << oneMeant()
        << QStringList{} << QStringLiteral("Вопрос?") << abcd << int(Clean) << QString()
        << QString() << QStringLiteral("Тест.klt") << false;
    // The name is in UTF-8 while the content stays in Windows-1251, so the two encodings have to
    // be recognised independently.
    QTest::newRow("a name in UTF-8")
        << QStringLiteral("Тест по теме.klt").toUtf8() << good << int(Plain) << title << oneMeant()
        << QStringList{} << QStringLiteral("Вопрос?") << abcd << int(Clean) << QString()
        << QString() << QStringLiteral("в порядке") << false;
    QTest::newRow("an ASCII name in upper case")
        << QByteArray("TEST.KLT") << good << int(Plain) << title << oneMeant() << QStringList{}
        << QStringLiteral("Вопрос?") << abcd << int(Clean) << QString() << QString()
        << QStringLiteral("TEST.KLT — «Тема», 1 вопрос") << false;
    // windows1251() writes CRLF, so the line ends are replaced afterwards in the bytes.
    QTest::newRow("LF line ends") << QByteArray("lf.klt")
                                  << windows1251(threeQuestions()).replace("\r\n", "\n")
                                  << int(Plain) << topic << meant3 << QStringList{} << QString()
                                  << QStringList{} << int(Clean) << QString() << QString()
                                  << QStringLiteral("lf.klt — «Тема», 3 вопроса") << false;
    // The learner sees everything as meant, so this is a note and not an error. It is still
    // fixable: the copy written by --fix must be free of the encoding problem.
    QTest::newRow("UTF-8 without a byte order mark")
        << QByteArray("u.klt") << utf8(oneQuestion(title)) << int(Plain) << title << oneMeant()
        << QStringList{} << QStringLiteral("Вопрос?") << abcd << int(Note)
        << QStringLiteral("iconv -f UTF-8 -t WINDOWS-1251 u.klt > u-1251.klt")
        << QStringLiteral("encoding-utf8") << QStringLiteral("на Windows он работать не будет")
        << true;
    // The expected command starts with a pipe because the mark must be cut off before iconv reads
    // the text: U+FEFF has no place in Windows-1251, and iconv would stop at it.
    QTest::newRow("UTF-8 with a byte order mark")
        << QByteArray("bom.klt") << utf8(oneQuestion(title), true) << int(Plain) << title
        << oneMeant() << QStringList{} << QStringLiteral("Вопрос?") << abcd << int(Note)
        << QStringLiteral("| iconv -f UTF-8 -t WINDOWS-1251 > bom-1251.klt")
        << QStringLiteral("encoding-utf8") << QStringLiteral("с меткой порядка байтов") << true;
    // Each text serves as title and as question, so one row takes it through the menu, the caption
    // and the question window.
    for (const auto& [row, text] : testfiles::windows1251Texts())
        QTest::addRow("Windows-1251 text: %s", row)
            << QByteArray("w.klt") << windows1251(oneQuestion(text, text)) << int(Plain) << text
            << oneMeant(text) << QStringList{} << text << abcd << int(Clean) << QString()
            << QString() << QStringLiteral("в порядке") << false;
    // The title holds terminal sequences, such as the one that clears the screen. The file still
    // counts as clean, but the report has to print each control character as \x1b and the like;
    // reportFault() looks for raw ones. The title is "*", so the menu's text is compared with the
    // checker's JSON instead of a fixed string.
    QTest::newRow("control characters in the title")
        << QByteArray("esc.klt")
        << QByteArray("\x1b[2J\x1b[H\x1b]0;pwned\x07\x1b[32mOK\x98\x1b[0m\r\n") +
               windows1251(oneQuestion(title).mid(1))
        << int(Plain) << QStringLiteral("*") << oneMeant() << QStringList{} << QString()
        << QStringList{} << int(Clean) << QString() << QString()
        << QStringLiteral("esc.klt — «\\x1b[2J\\x1b[H\\x1b]0;pwned\\x07\\x1b[32mOK") << false;

    // Encodings that the program does not read: named, with the command that converts them.
    const struct {
        const char* row;
        const char* file;
        const char* encoding;
        QByteArray bom;
        // Looked for in the readable report. With a byte order mark the command says plain UTF-16
        // and iconv takes the order from the mark; without one it has to name LE or BE.
        const char* command;
    } encodings[] = {
        {"UTF-16 LE with a byte order mark (Notepad's Unicode)", "u16.klt", "UTF-16LE",
         QByteArray("\xFF\xFE"), "iconv -f UTF-16 -t WINDOWS-1251 u16.klt > u16-1251.klt"},
        {"UTF-16 LE without a byte order mark", "u16le.klt", "UTF-16LE", QByteArray(),
         "iconv -f UTF-16LE -t WINDOWS-1251 u16le.klt"},
        {"UTF-16 BE with a byte order mark", "u16bom.klt", "UTF-16BE", QByteArray("\xFE\xFF"),
         "iconv -f UTF-16 -t WINDOWS-1251 u16bom.klt"},
        {"UTF-16 BE without a byte order mark", "u16be.klt", "UTF-16BE", QByteArray(),
         "iconv -f UTF-16BE -t WINDOWS-1251 u16be.klt"},
        {"KOI8-R", "koi.klt", "KOI8-R", QByteArray(), "iconv -f KOI8-R -t WINDOWS-1251 koi.klt"},
        {"CP866 (DOS)", "dos.klt", "CP866", QByteArray(), "iconv -f CP866 -t WINDOWS-1251 dos.klt"},
    };
    // The boxes and the title are left open, since a file read in the wrong encoding can go wrong
    // in several ways. What counts is that the run differs, that the checker names the encoding,
    // and that the corrected copy shows the three questions with the title "Тема".
    for (const auto& e : encodings)
        QTest::newRow(e.row) << QByteArray(e.file) << iconvBytes(three, e.encoding, e.bom)
                             << int(Plain) << QStringLiteral("*") << meant3 << any << QString()
                             << QStringList{} << int(Error) << QString()
                             << QStringLiteral("encoding-foreign") << QString::fromLatin1(e.command)
                             << true;

    // Characters that Windows-1251 has no place for show as "?".
    QTest::newRow("UTF-8 with characters outside Windows-1251")
        << QByteArray("emoji.klt")
        << utf8({title, Q, QStringLiteral("Что это: 😀?"), A, QStringLiteral("а"),
                 QStringLiteral("б λ"), QStringLiteral("в"), QStringLiteral("г"), K, "2"})
        << int(Plain) << title
        << oneMeant(QStringLiteral("Что это: 😀?"), {QStringLiteral("а"), QStringLiteral("б λ"),
                                                    QStringLiteral("в"), QStringLiteral("г")})
        << QStringList{} << QStringLiteral("Что это: ??") << QStringList{"а", "б ?", "в", "г"}
        << int(Error)
        << QStringLiteral("Строка 6: знака нет в Windows-1251, он будет показан как «?».")
        << QStringLiteral("char-not-cp1251")
        << QStringLiteral("emoji.klt:3: ошибка: знака нет в Windows-1251") << false;
    // Two encodings in one file: the first line is UTF-8 and the rest, taken with mid(1), is
    // Windows-1251. The menu, the question and its options are expected as meant, yet the verdict
    // is an error, so the run has to differ somewhere else.
    QTest::newRow("only the title in UTF-8")
        << QByteArray("mixed.klt")
        << QStringLiteral("Тема\r\n").toUtf8() + windows1251(oneQuestion(title).mid(1))
        << int(Plain) << title << oneMeant() << QStringList{} << QStringLiteral("Вопрос?") << abcd
        << int(Error) << QStringLiteral("*") << QStringLiteral("title-utf8")
        << QStringLiteral("mixed.klt:1: ошибка: название записано в UTF-8") << false;

    // Marker lines as they come out wrong.
    QTest::newRow("a blank after the answers marker")
        << QByteArray("blank.klt")
        << windows1251({title, Q, QStringLiteral("Вопрос?"), A + " ", "1", "2", "3", "4", K, "2"})
        << int(Plain) << title << oneMeant(QStringLiteral("Вопрос?"), {"1", "2", "3", "4"})
        << QStringList{QStringLiteral("В тесте нет ни одного вопроса.")} << QString()
        << QStringList{} << int(Error)
        << QStringLiteral("Строка 4: после \\о\\ стоит пробел — маркер не распознан.")
        << QStringLiteral("marker-typo")
        << QStringLiteral("у вопроса нет строки \\о\\ до \\к\\ (строка 9)") << true;
    // The mistake of the row before, now in a UTF-8 file. The checker has to report both causes,
    // and a single --fix has to mend both.
    QTest::newRow("UTF-8 and a blank after the answers marker")
        << QByteArray("ublank.klt")
        << utf8({title, Q, QStringLiteral("Вопрос?"), A + " ", "1", "2", "3", "4", K, "2"})
        << int(Plain) << title << oneMeant(QStringLiteral("Вопрос?"), {"1", "2", "3", "4"})
        << QStringList{QStringLiteral("В тесте нет ни одного вопроса.")} << QString()
        << QStringList{} << int(Error)
        << QStringLiteral("Строка 4: после \\о\\ стоит пробел — маркер не распознан.")
        << QStringLiteral("marker-typo") << QStringLiteral("iconv -f UTF-8 -t WINDOWS-1251")
        << true;
    // The marker and the text share one line in place of indexes 1 and 2, and mid(3) goes on from
    // the answers marker. The line is not recognised as a marker, so the first question is lost.
    QTest::newRow("text after the question marker")
        << QByteArray("after.klt")
        << windows1251(QStringList{three[0], QStringLiteral("\\в\\ Сколько будет 2+2?")} +
                       three.mid(3))
        << int(Plain) << topic << meant3 << any << QString() << QStringList{} << int(Error)
        << QStringLiteral("*") << QStringLiteral("question-lost")
        << QStringLiteral("Поставьте \\в\\ одного в строке, а текст — на следующей строке")
        << false;
    QTest::newRow("the picture lines after the question text")
        << QByteArray("picafter.klt")
        << windows1251({QStringLiteral("Реки"), Q, QStringLiteral("Какая река на рисунке?"), P,
                        "reka.bmp", A, QStringLiteral("Дон"), QStringLiteral("Волга"),
                        QStringLiteral("Обь"), QStringLiteral("Лена"), Q,
                        QStringLiteral("Столица России?"), A, QStringLiteral("Москва"),
                        QStringLiteral("Казань"), QStringLiteral("Омск"), QStringLiteral("Тула"), K,
                        "21"})
        << int(Plain) << QStringLiteral("Реки") << pictureMeant() << any << QString()
        << QStringList{} << int(Error) << QStringLiteral("*") << QStringLiteral("questions-merged")
        << QStringLiteral("после текста вопроса: перенесите их перед его последней строкой")
        << false;
    // Built from slices of pictureQuestion(): mid(10, 7) is the whole second question, mid(4, 6)
    // the first one from its text to its last option. The questions have changed places, so the
    // key is "12" instead of "21" and the intent is swapped as well.
    QTest::newRow("the picture lines before the question marker")
        << QByteArray("picbefore.klt")
        << windows1251(QStringList{QStringLiteral("Реки")} +
                       pictureQuestion(P, "reka.bmp").mid(10, 7) + QStringList{P, "reka.bmp", Q} +
                       pictureQuestion(P, "reka.bmp").mid(4, 6) + QStringList{K, "12"})
        << int(Plain) << QStringLiteral("Реки") << Intent{pictureMeant()[1], pictureMeant()[0]}
        << any << QString() << QStringList{} << int(Error) << QStringLiteral("*")
        << QStringLiteral("marker-in-answers")
        << QStringLiteral("стоят перед \\в\\: перенесите их после \\в\\") << false;
    // The letter "о" sits on the "j" key, so this comes from typing without switching the layout.
    // Index 10 is the second answers marker; the report counts lines from 1 and says 11.
    QTest::newRow("the other layout: \\j\\ for the answers marker")
        << QByteArray("j.klt") << windows1251(replaced(three, 10, {"\\j\\"})) << int(Plain) << topic
        << meant3 << any << QString() << QStringList{} << int(Error) << QStringLiteral("*")
        << QStringLiteral("questions-merged")
        << QStringLiteral("j.klt:11: ошибка: буква «j» набрана в английской раскладке вместо «о»")
        << true;
    QTest::newRow("the other layout: \\b\\ for the picture marker")
        << QByteArray("b.klt") << windows1251(pictureQuestion("\\b\\", "reka.bmp")) << int(Plain)
        << QStringLiteral("Реки") << pictureMeant() << any << QString() << QStringList{}
        << int(Error) << QStringLiteral("*") << QStringLiteral("marker-typo")
        << QStringLiteral("b.klt:3: ошибка: буква «b» набрана в английской раскладке вместо «и»")
        << true;
    // Index 8 is the marker that opens the second question. Without it that question's lines run
    // on from the first one, which is why the report speaks of questions 1 and 2.
    QTest::newRow("the other layout: \\d\\ for the question marker")
        << QByteArray("d.klt") << windows1251(replaced(three, 8, {"\\d\\"})) << int(Plain) << topic
        << meant3 << any << QString() << QStringList{} << int(Error) << QStringLiteral("*")
        << QStringLiteral("questions-merged") << QStringLiteral("Вопросы 1 и 2 слились в один")
        << true;
    QTest::newRow("the other layout: \\r\\ for the key marker")
        << QByteArray("r.klt") << windows1251(replaced(three, 22, {"\\r\\"})) << int(Plain) << topic
        << meant3 << any << QString() << QStringList{} << int(Error) << QStringLiteral("*")
        << QStringLiteral("marker-typo") << QStringLiteral("r.klt:23: ошибка: буква «r»") << true;
    // Index 15 opens the third question. Unlike a wrong letter between two backslashes, the
    // unfinished marker is reported but not mended by --fix, so the row is not fixable.
    QTest::newRow("a question marker without its closing backslash")
        << QByteArray("nobs.klt") << windows1251(replaced(three, 15, {QStringLiteral("\\в")}))
        << int(Plain) << topic << meant3 << any << QString() << QStringList{} << int(Error)
        << QStringLiteral("*") << QStringLiteral("questions-merged")
        << QStringLiteral("это маркер, который программа не узнала") << false;
    QTest::newRow("slashes instead of backslashes")
        << QByteArray("slash.klt") << windows1251(replaced(three, 10, {QStringLiteral("/о/")}))
        << int(Plain) << topic << meant3 << any << QString() << QStringList{} << int(Error)
        << QStringLiteral("*") << QStringLiteral("questions-merged")
        << QStringLiteral("slash.klt:11: ошибка: черта / вместо \\") << false;
    // With the first answers marker unknown, the text of question 1 runs on to the marker of
    // question 2. The learner then gets the cities as options, graded by the key's first digit, 2,
    // where "Москва" would need 1.
    QTest::newRow("a Latin o in the answers marker")
        << QByteArray("o.klt") << windows1251(replaced(three, 3, {"\\o\\"})) << int(Plain) << topic
        << meant3 << any << QString() << QStringList{} << int(Error)
        << QStringLiteral("Строка 4: латинская буква «o» вместо русской — маркер не распознан.")
        << QStringLiteral("questions-merged")
        << QStringLiteral("Вопросы 1 и 2 слились в один: ученик увидит строку „\\o\\“ в тексте "
                          "вопроса 1, а ответ на него будет проверяться по 1-й цифре ключа")
        << true;
    QTest::newRow("a Latin B in the question marker")
        << QByteArray("bb.klt") << windows1251(replaced(three, 8, {"\\B\\"})) << int(Plain) << topic
        << meant3 << any << QString() << QStringList{} << int(Error) << QStringLiteral("*")
        << QStringLiteral("questions-merged")
        << QStringLiteral("латинская буква «B» вместо русской") << true;
    // This capital is the Russian В, while the row before has the Latin B. They look the same on
    // screen, but the checker must name a different cause for each.
    QTest::newRow("an upper-case question marker")
        << QByteArray("upq.klt") << windows1251(replaced(three, 15, {QStringLiteral("\\В\\")}))
        << int(Plain) << topic << meant3 << any << QString() << QStringList{} << int(Error)
        << QStringLiteral("*") << QStringLiteral("questions-merged")
        << QStringLiteral("upq.klt:16: ошибка: заглавная буква вместо строчной") << true;
    // The file has ten lines with indexes 0 to 9. No line equals the key marker, so the search
    // runs one past the end and the box names index 10.
    QTest::newRow("an upper-case key marker")
        << QByteArray("upper.klt")
        << windows1251({title, Q, QStringLiteral("Вопрос?"), A, "1", "2", "3", "4",
                        QStringLiteral("\\К\\"), "2"})
        << int(Plain) << title << oneMeant(QStringLiteral("Вопрос?"), {"1", "2", "3", "4"})
        << QStringList{QStringLiteral("List index out of bounds (10)")} << QString()
        << QStringList{} << int(Error)
        << QStringLiteral("Строка 9: заглавная буква вместо строчной — маркер не распознан.")
        << QStringLiteral("marker-typo") << QStringLiteral("upper.klt:9: ошибка: заглавная буква")
        << true;
    // Index 17 is the answers marker of the last question. No later question follows for it to
    // merge with, so the expected code is question-lost where the earlier rows have
    // questions-merged.
    QTest::newRow("a blank before the last answers marker")
        << QByteArray("before.klt") << windows1251(replaced(three, 17, {" " + A})) << int(Plain)
        << topic << meant3 << any << QString() << QStringList{} << int(Error) << QStringLiteral("*")
        << QStringLiteral("question-lost") << QStringLiteral("перед \\о\\ стоит пробел") << true;
    QTest::newRow("a tab after an answers marker")
        << QByteArray("tab.klt") << windows1251(replaced(three, 10, {A + "\t"})) << int(Plain)
        << topic << meant3 << any << QString() << QStringList{} << int(Error) << QStringLiteral("*")
        << QStringLiteral("questions-merged")
        << QStringLiteral("tab.klt:11: ошибка: после \\о\\ стоит табуляция") << true;
    // U+00A0 looks like an ordinary blank in an editor, so the report has to name it in words of
    // its own.
    QTest::newRow("a no-break space after a question marker")
        << QByteArray("nbsp.klt") << windows1251(replaced(three, 8, {Q + QChar(0x00A0)}))
        << int(Plain) << topic << meant3 << any << QString() << QStringList{} << int(Error)
        << QStringLiteral("*") << QStringLiteral("questions-merged")
        << QStringLiteral("после \\в\\ стоит неразрывный пробел") << true;

    // Options and keys.
    QTest::newRow("three answer lines")
        << QByteArray("three.klt")
        << windows1251({title, Q, QStringLiteral("Вопрос?"), A, "1", "2", "3", K, "2"})
        << int(Plain) << title << oneMeant(QStringLiteral("Вопрос?"), {"1", "2", "3", ""})
        << QStringList{QStringLiteral("List index out of bounds (3)")} << QStringLiteral("Вопрос?")
        << QStringList{"1", "2", "3", ""} << int(Error)
        << QStringLiteral("Вопрос 1: строк ответов 3, а нужно четыре; вопрос не удастся "
                          "показать целиком.")
        << QStringLiteral("answers-few")
        << QStringLiteral("three.klt:4: ошибка: Вопрос 1: строк ответов 3") << false;
    // The options become "Москва", "", "Казань", "Омск", "Тула". The first four count, so a blank
    // takes the second place and "Тула" drops out: an error.
    QTest::newRow("a blank line between the options")
        << QByteArray("gap.klt") << windows1251(replaced(three, 12, {"", QStringLiteral("Казань")}))
        << int(Plain) << topic << meant3 << any << QString() << QStringList{} << int(Error)
        << QStringLiteral("*") << QStringLiteral("answers-many")
        << QStringLiteral("уберите пустые строки между ответами") << false;
    // Here the blank is the fifth line, after "Тула". The first four options are still the ones
    // meant, so the same code answers-many is just a note.
    QTest::newRow("a blank line after the fourth option")
        << QByteArray("trail.klt") << windows1251(replaced(three, 14, {QStringLiteral("Тула"), ""}))
        << int(Plain) << topic << meant3 << QStringList{} << QString() << QStringList{} << int(Note)
        << QStringLiteral("*") << QStringLiteral("answers-many")
        << QStringLiteral("Уберите пустые строки после четвёртого ответа") << false;
    // One digit for two questions. For the second one there is an empty string where a number
    // should be, which is what the box complains about.
    QTest::newRow("a key shorter than the questions")
        << QByteArray("key.klt")
        << windows1251(
               {title, Q, "a", A, "1", "2", "3", "4", Q, "b", A, "1", "2", "3", "4", K, "2"})
        << int(Plain) << title
        << Intent{{"a", {"1", "2", "3", "4"}, 2}, {"b", {"1", "2", "3", "4"}, 1}}
        << QStringList{QStringLiteral("'' is not a valid integer value.")} << QString()
        << QStringList{} << int(Error) << QString() << QStringLiteral("key-too-short")
        << QStringLiteral("key.klt:17: ошибка: ключ короче числа вопросов: 1 цифра на 2 вопроса.")
        << false;
    QTest::newRow("a key digit 5")
        << QByteArray("five.klt") << windows1251(replaced(three, 23, {"251"})) << int(Plain)
        << topic << meant3 << QStringList{} << QString() << QStringList{} << int(Error)
        << QStringLiteral("*") << QStringLiteral("key-digit-range")
        << QStringLiteral("five.klt:24: ошибка: Вопрос 2: цифра ключа 5") << false;
    QTest::newRow("a key digit 0")
        << QByteArray("zero.klt") << windows1251(replaced(three, 23, {"011"})) << int(Plain)
        << topic << meant3 << QStringList{} << QString() << QStringList{} << int(Error)
        << QStringLiteral("*") << QStringLiteral("key-digit-range")
        << QStringLiteral("На месте 1 в ключе напишите номер правильного ответа") << false;
    // The first three characters are the digits for the three questions and the rest is ignored,
    // so the grading is right and only a note remains.
    QTest::newRow("a remark after the key")
        << QByteArray("remark.klt")
        << windows1251(replaced(three, 23, {QStringLiteral("211 — ключ")})) << int(Plain) << topic
        << meant3 << QStringList{} << QString() << QStringList{} << int(Note) << QStringLiteral("*")
        << QStringLiteral("key-extra-text") << QStringLiteral("Оставьте в строке ключа одни цифры")
        << false;
    // The eight lines have indexes 0 to 7, and the search for the key marker fails at index 8.
    QTest::newRow("no key marker")
        << QByteArray("nokey.klt")
        << windows1251({title, Q, QStringLiteral("Вопрос?"), A, "1", "2", "3", "4"}) << int(Plain)
        << title << oneMeant(QStringLiteral("Вопрос?"), {"1", "2", "3", "4"})
        << QStringList{QStringLiteral("List index out of bounds (8)")} << QString() << QStringList{}
        << int(Error) << QString() << QStringLiteral("no-key-marker")
        << QStringLiteral("нет строки \\к\\") << false;
    // The menu entry is then expected to be empty, but the questions and the key are untouched, so
    // the learner loses nothing and this is a note.
    QTest::newRow("an empty title")
        << QByteArray("notitle.klt") << windows1251(replaced(three, 0, {""})) << int(Plain)
        << QString("") << meant3 << QStringList{} << QString() << QStringList{} << int(Note)
        << QStringLiteral("*") << QStringLiteral("title-empty")
        << QStringLiteral("notitle.klt:1: замечание: название пустое") << false;

    // Pictures.
    QTest::newRow("a missing picture")
        << QByteArray("pic.klt")
        << windows1251(
               {title, Q, P, "net.bmp", QStringLiteral("Вопрос?"), A, "1", "2", "3", "4", K, "2"})
        << int(Plain) << title << oneMeant(QStringLiteral("Вопрос?"), {"1", "2", "3", "4"})
        << QStringList{QStringLiteral("Cannot open file net.bmp.")} << QStringLiteral("Вопрос?")
        << QStringList{"1", "2", "3", "4"} << int(Error)
        << QStringLiteral("рисунок net.bmp не загружается (Cannot open file net.bmp)")
        << QStringLiteral("picture-missing")
        << QStringLiteral("pic.klt:4: ошибка: Вопрос 1: рисунок net.bmp") << false;
    QTest::newRow("a picture name with a trailing space")
        << QByteArray("space.klt") << windows1251(pictureQuestion(P, "reka.bmp ")) << int(Plain)
        << QStringLiteral("Реки") << pictureMeant() << QStringList{} << QString() << QStringList{}
        << int(Error) << QStringLiteral("*") << QStringLiteral("picture-name-blank")
        << QStringLiteral("В имени рисунка лишний пробел") << false;
    // The "е" in this name is Russian while the file on disk is all Latin. The two look alike but
    // are different names, so the green picture is not found.
    QTest::newRow("a Russian letter in a Latin picture name")
        << QByteArray("mix.klt") << windows1251(pictureQuestion(P, QStringLiteral("rеka.bmp")))
        << int(Plain) << QStringLiteral("Реки") << pictureMeant() << any << QString()
        << QStringList{} << int(Error) << QStringLiteral("*")
        << QStringLiteral("picture-mixed-script") << QStringLiteral("буква «е» русская") << false;
    // The same name as in the row before, but now the folder also holds a file spelled that way.
    // The picture loads, and the mixed spelling is left as a note.
    QTest::newRow("a mixed picture name that the file shares")
        << QByteArray("mixok.klt") << windows1251(pictureQuestion(P, QStringLiteral("rеka.bmp")))
        << int(MixedNameOnDisk) << QStringLiteral("Реки") << pictureMeant() << QStringList{}
        << QString() << QStringList{} << int(Note) << QStringLiteral("*")
        << QStringLiteral("picture-mixed-script")
        << QStringLiteral("mixok.klt:4: замечание: Вопрос 1: в имени рисунка rеka.bmp буква «е»")
        << false;
    // The permissions are taken away after the picture is written. The checker has to tell this
    // apart from a picture that is not there.
    QTest::newRow("a picture there but unreadable")
        << QByteArray("locked.klt") << windows1251(pictureQuestion(P, "reka.bmp"))
        << int(UnreadablePicture) << QStringLiteral("Реки") << pictureMeant() << any << QString()
        << QStringList{} << int(Error) << QStringLiteral("*")
        << QStringLiteral("picture-unreadable") << QStringLiteral("но его нельзя прочесть")
        << false;
    // The three questions have no picture of their own, so each of them needs default.bmp. The
    // report has to name them together in one problem, and files() counts that the message appears
    // once.
    QTest::newRow("no default.bmp in the folder")
        << QByteArray("nodef.klt") << windows1251(three) << int(NoDefaultPicture) << topic << meant3
        << any << QString() << QStringList{} << int(Error) << QStringLiteral("*")
        << QStringLiteral("default-picture-missing")
        << QStringLiteral("Вопросы 1, 2, 3 без своего рисунка: рисунок default.bmp не загружается")
        << false;
}

// Runs one row in four steps: build the folder, take the test as a learner, compare the checker's
// verdict with that run, and for a fixable row repeat both with the corrected copy.
void TestRealLife::files() {
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, bytes);
    QFETCH(int, setup);
    QFETCH(QString, title);
    QFETCH(Intent, intent);
    QFETCH(QStringList, boxes);
    QFETCH(QString, memo);
    QFETCH(QStringList, options);
    QFETCH(int, verdict);
    QFETCH(QString, warning);
    QFETCH(QString, code);
    QFETCH(QString, report);
    QFETCH(bool, fixable);
    // Root can read a file whatever its permissions, so the picture would load and the row would
    // fail for no good reason.
    if ((setup & UnreadablePicture) && ::geteuid() == 0)
        QSKIP("every file is readable to root");

    // A new folder for each row, so that the menu lists just the file under test, as takeTest()
    // requires.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    if (!(setup & NoDefaultPicture))
        writePicture(dir.filePath("default.bmp"), Qt::white);
    writePicture(dir.filePath("reka.bmp"), Qt::green);
    if (setup & MixedNameOnDisk)
        writePicture(dir.filePath(QStringLiteral("rеka.bmp")), Qt::green);
    // Has to come after the picture is written, because an empty permission set also forbids
    // writing to it.
    if (setup & UnreadablePicture)
        QVERIFY(QFile::setPermissions(dir.filePath("reka.bmp"), {}));
    writeHelp(dir.path());
    writeNamed(dir.path(), name, bytes);
    // The raw name as the program displays it. The checker's JSON and the lines of its report are
    // compared with this text.
    const QString shownName = platform::displayFileName(name.toStdString());

    // The menu and the whole test, against what the author meant.
    QVERIFY(QDir::setCurrent(dir.path()));
    // For "*" no title is known in advance, so an empty one is passed and the caption is bound to
    // be reported as a deviation; it is taken out again below.
    const Seen seen = takeTest(intent, title == QStringLiteral("*") ? QString() : title);
    if (title != QStringLiteral("*"))
        QCOMPARE(seen.menuTitle, title);
    if (boxes != QStringList{"*"})
        QCOMPARE(seen.startBoxes, boxes);
    if (!memo.isEmpty()) {
        QCOMPARE(seen.firstMemo, memo);
        QCOMPARE(seen.firstOptions, options);
    }
    QStringList deviations = seen.deviations;
    // Drops just the caption entries, which stem from the empty title passed above. The other
    // differences still count towards the verdict.
    if (title == QStringLiteral("*"))
        deviations.removeIf(
            [](const QString& d) { return d.startsWith(QStringLiteral("caption")); });
    else if (!seen.caption.isEmpty() && seen.caption != title)
        QVERIFY(!deviations.isEmpty());

    // The checker says the same: an error exactly when the learner gets something else.
    const Check check = runCheck(dir.path());
    // The central check, in both directions: an error needs a run that went wrong, and a run that
    // went wrong needs an error. The message lists the deviations, so a failure shows what the
    // learner got.
    QVERIFY2((verdict == Error) == !deviations.isEmpty(), qPrintable(deviations.join('\n')));
    QCOMPARE(check.exitCode, verdict == Error ? 1 : 0);
    QCOMPARE(check.json["file"].toString(), shownName);
    // Compared with what the menu really showed and not with the row's title, so the "*" rows are
    // checked here too.
    QCOMPARE(check.json["title"].toString(), seen.menuTitle);
    // The JSON "error" is the box that keeps the test from starting. For the upper-case key marker
    // it is "List index out of bounds (10)"; for three answer lines there is a box as well, but
    // the question is shown, so the field must be empty.
    if (boxes != QStringList{"*"})
        QCOMPARE(check.json["error"].toString(),
                 boxes.isEmpty() || !memo.isEmpty() ? QString() : boxes.first());
    const QStringList warnings = check.json["warnings"].toVariant().toStringList();
    // An empty expectation means that there must be no warnings at all, while "*" accepts whatever
    // is there, even none. Other texts need to be just a part of one warning.
    if (warning.isEmpty())
        QCOMPARE(warnings, QStringList{});
    else if (warning != QStringLiteral("*"))
        QVERIFY2(!warnings.filter(warning).isEmpty(), qPrintable(warnings.join('\n')));
    QStringList codes;
    bool anyError = false;
    for (const QJsonValue& problem : check.json["problems"].toArray()) {
        codes << problem["code"].toString();
        // Every error says what to do.
        QVERIFY2(!problem["advice"].toString().isEmpty() || problem["severity"] == "note",
                 qPrintable(problem["message"].toString()));
        anyError = anyError || problem["severity"].toString() == QStringLiteral("error");
    }
    // The severities, the exit code and the run must agree. A problem of severity "note" does not
    // change the exit code.
    QCOMPARE(anyError, verdict == Error);
    // A clean file may have no problems of any severity.
    QCOMPARE(codes.isEmpty(), verdict == Clean);
    if (!code.isEmpty())
        QVERIFY2(codes.contains(code), qPrintable(codes.join(' ')));
    QVERIFY2(check.text.contains(report), qPrintable(check.text));
    QCOMPARE(check.text.contains(QStringLiteral(": ошибка: ")), verdict == Error);
    if (verdict == Note)
        QVERIFY2(check.text.contains(QStringLiteral(": замечание: ")), qPrintable(check.text));
    const QString fault = reportFault(check.text, shownName);
    QVERIFY2(fault.isEmpty(), qPrintable(fault + QLatin1Char('\n') + check.text));
    // The folder holds one test file at this point, so the totals line can count either none or
    // one with errors.
    QVERIFY2(check.text.contains(verdict == Error ? QStringLiteral("из них с ошибками 1")
                                                  : QStringLiteral("из них с ошибками 0")),
             qPrintable(check.text));
    if (setup & NoDefaultPicture)
        QCOMPARE(check.text.count(QStringLiteral("default.bmp не загружается")), 1);

    // The corrected copy shows as meant, and the checker finds nothing to call an error.
    if (!fixable)
        return;
    QProcess fix;
    fix.setWorkingDirectory(dir.path());
    // The name is decoded as UTF-8, which holds because the fixable rows have plain ASCII names. A
    // fixable row with a name in Windows-1251 would need its bytes passed another way.
    fix.start(QCoreApplication::applicationDirPath() + QStringLiteral("/kelto-check"),
              {QStringLiteral("--fix"), QString::fromUtf8(name)});
    QVERIFY(fix.waitForFinished(30000));
    const QString fixReport = QString::fromUtf8(fix.readAllStandardOutput());
    QVERIFY2(fix.exitCode() == 0, qPrintable(fixReport));
    // Cuts off the four characters of ".klt", so "u.klt" gives "u.fixed.klt".
    const QByteArray fixedName = name.chopped(4) + ".fixed.klt";
    QVERIFY2(fixReport.contains(QStringLiteral("записано: ") + QString::fromUtf8(fixedName)),
             qPrintable(fixReport));
    // Opened under the raw bytes of its name, as writeNamed() created it, to prove that --fix
    // wrote a new file and left this one alone.
    QFile original(QFile::decodeName(QFile::encodeName(dir.path()) + '/' + name));
    QVERIFY(original.open(QIODevice::ReadOnly));
    QCOMPARE(original.readAll(), bytes); // never changed
    original.close();
    // The original has to go before the next run, or the menu would have two entries and
    // takeTest() would stop at that.
    QVERIFY(original.remove());
    // The same intent as before, but now no deviation is allowed. The "*" rows that reach this
    // point are the foreign encodings, whose title must now be readable as "Тема".
    const Seen fixed =
        takeTest(intent, title == QStringLiteral("*") ? QStringLiteral("Тема") : title);
    QVERIFY2(fixed.deviations.isEmpty(), qPrintable(fixed.deviations.join('\n')));
    const Check after = runCheck(dir.path());
    // Notes may remain in the corrected copy; errors may not.
    QCOMPARE(after.exitCode, 0);
    QVERIFY2(!after.text.contains(QStringLiteral(": ошибка: ")), qPrintable(after.text));
    // The prefix covers both encoding-utf8 and encoding-foreign, so the copy may not simply have
    // turned from one into the other.
    QVERIFY2(!after.text.contains(QStringLiteral("encoding-")), qPrintable(after.text));
}

// The class with Q_OBJECT is declared in this source file and not in a header, so moc's output has
// to be included after it.
QTEST_MAIN(TestRealLife)
#include "test_reallife.moc"
