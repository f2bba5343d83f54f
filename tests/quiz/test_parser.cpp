// The test-file parser: the example file in its three line-end styles, the consequences of the
// parse steps, and every failure with its exact message.

#include "platform/Cp1251.h"
#include "platform/Errors.h"
#include "quiz/Parser.h"

#include <QTest>

using namespace quiz;

namespace {

// The text of a test file written in UTF-8 here: each line is stored as the program reads it,
// in Windows-1251 bytes.
platform::StringList fileLines(const QStringList& lines, const QByteArray& lineEnd = "\r\n") {
    // The last line gets a line end as well, and an empty list gives no bytes at all, which is how
    // the empty file among the failures is made.
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += QByteArray::fromStdString(platform::toCp1251(line)) + lineEnd;
    platform::StringList list;
    // The view refers to the local bytes, which are gone once the function returns, so the list
    // must not depend on them afterwards.
    list.loadFromBytes(std::string_view(bytes.constData(), size_t(bytes.size())));
    return list;
}

// The expected content of one stored question, as decoded text, so that rows can be written as
// ordinary strings.
struct Record {
    QStringList text;
    QStringList answers;
    QString picture;
};
using Records = QList<Record>;

// Compares records 1..expected.size() of the store with the expected ones.
void compareStore(const QuestionStore& store, const Records& expected) {
    // Questions count from 1 in the store and from 0 in the expected list: question 1 is store[1]
    // against expected[0]. Records past the expected ones are not looked at, so callers that need
    // them empty check that themselves. A failing QCOMPARE leaves just this helper; the calling
    // test is marked as failed but runs on.
    for (qsizetype q = 1; q <= expected.size(); ++q) {
        const kltRec& record = store[size_t(q)];
        const Record& want = expected[q - 1];
        QCOMPARE(platform::decodedLines(record.Question), want.text);
        QCOMPARE(platform::decodedLines(record.Answers), want.answers);
        QCOMPARE(platform::fromCp1251(record.Picture), want.picture);
    }
}

const QString Q = QStringLiteral("\\в\\");
const QString P = QStringLiteral("\\и\\");
const QString A = QStringLiteral("\\о\\");
const QString K = QStringLiteral("\\к\\");
const QString D = QStringLiteral("default.bmp");

// One title and ten blocks of seven lines (marker, text, marker, four answers) make 71 lines,
// numbered 0 to 70. There is no key marker, so callers can append either the key or an eleventh
// block.
QStringList tenBlocks() {
    QStringList lines{QStringLiteral("Десять")};
    for (int q = 1; q <= 10; ++q)
        lines << Q << QStringLiteral("вопрос %1").arg(q) << A << "1"
              << "2"
              << "3"
              << "4";
    return lines;
}

// This must stay in step with tenBlocks: same text and answers, and the default picture because
// those blocks have no picture marker.
Records tenRecords() {
    Records records;
    for (int q = 1; q <= 10; ++q)
        records.append({{QStringLiteral("вопрос %1").arg(q)}, {"1", "2", "3", "4"}, D});
    return records;
}

} // namespace

// Qt Test keeps column values by meta type, so this lets Records be a column. It has to stand at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Records)

class TestParser : public QObject {
    Q_OBJECT

private slots:
    void exampleFile_data() {
        QTest::addColumn<QByteArray>("lineEnd");
        QTest::newRow("CR LF") << QByteArray("\r\n");
        QTest::newRow("CR") << QByteArray("\r");
        QTest::newRow("LF") << QByteArray("\n");
    }
    void exampleFile() {
        QFETCH(QByteArray, lineEnd);
        const platform::StringList lines = fileLines({"Rivers and lakes",
                                                      "Second edition",
                                                      Q,
                                                      P,
                                                      "river.bmp",
                                                      "Which river is shown?",
                                                      A,
                                                      "Don",
                                                      "Volga",
                                                      "Ob",
                                                      "Lena",
                                                      Q,
                                                      "Which lake",
                                                      "is the deepest?",
                                                      A,
                                                      "Ladoga",
                                                      "Baikal",
                                                      "Onega",
                                                      "Ilmen",
                                                      K,
                                                      "22"},
                                                     lineEnd);
        // The count is checked before parsing, so wrong splitting shows here first; CR LF has to
        // count as one line end, not two.
        QCOMPARE(lines.count(), 21);
        QuestionStore store;
        std::string title;
        const ParsedTest parsed =
            parseTest(lines, store, [&](std::string_view t) { title = std::string(t); });
        QCOMPARE(title, std::string("Rivers and lakes"));
        QCOMPARE(parsed.count, 2);
        QCOMPARE(parsed.keyLine, std::string("22"));
        // "Second edition" belongs to the preamble and appears in neither record. The second
        // question shows two text lines kept in order and the default picture.
        compareStore(
            store,
            {{{"Which river is shown?"}, {"Don", "Volga", "Ob", "Lena"}, "river.bmp"},
             {{"Which lake", "is the deepest?"}, {"Ladoga", "Baikal", "Onega", "Ilmen"}, D}});
        // Unused records have no picture name at all: default.bmp is given to a question that was
        // read, not to the whole store beforehand.
        for (size_t q = 3; q <= size_t(kMaxQuestions); ++q) {
            QCOMPARE(store[q].Question.count(), 0);
            QCOMPARE(store[q].Answers.count(), 0);
            QVERIFY(store[q].Picture.empty());
        }
    }

    // What the steps make of the format's corner cases. records lists the store from question 1
    // on, including a record past the count when the steps store one there.
    void consequences_data() {
        QTest::addColumn<QStringList>("file");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("key");
        QTest::addColumn<Records>("records");
        const QStringList abcd{"a", "b", "c", "d"};
        QTest::newRow("preamble skipped")
            << QStringList{"T", "pre 1", "", "pre 2", Q, "t", A, "a", "b", "c", "d", K, "1"} << 1
            << "1" << Records{{{"t"}, abcd, D}};
        QTest::newRow("key marker in the preamble ends the parse")
            << QStringList{"T", "pre", K, "3", Q, "t", A, "a"} << 0 << "3" << Records{};
        QTest::newRow("title that reads like a marker")
            << QStringList{Q, K, "x"} << 0 << "x" << Records{};
        QTest::newRow("two question markers before the first question are skipped")
            << QStringList{"T", Q, Q, "t", A, "a", "b", "c", "d", K, "2"} << 1 << "2"
            << Records{{{"t"}, abcd, D}};
        QTest::newRow("a third question marker is a text line")
            << QStringList{"T", Q, Q, Q, "t", A, "a", K, "2"} << 1 << "2"
            << Records{{{Q, "t"}, {"a"}, D}};
        QTest::newRow("question marker between text lines begins no question")
            << QStringList{"T", Q, "t1", Q, "t2", A, "a", K, "1"} << 1 << "1"
            << Records{{{"t1", "t2"}, {"a"}, D}};
        QTest::newRow("no picture marker gives default.bmp")
            << QStringList{"T", Q, "t", A, "a", K, "1"} << 1 << "1" << Records{{{"t"}, {"a"}, D}};
        // Each text line settles the picture anew. p.bmp is taken with t1, then t2 has no picture
        // marker before it and puts default.bmp back; in the next row the order is reversed and
        // p.bmp stays.
        QTest::newRow("picture before the first of two text lines is lost")
            << QStringList{"T", Q, P, "p.bmp", "t1", "t2", A, "a", K, "1"} << 1 << "1"
            << Records{{{"t1", "t2"}, {"a"}, D}};
        QTest::newRow("picture before the last text line is kept")
            << QStringList{"T", Q, "t1", P, "p.bmp", "t2", A, "a", K, "1"} << 1 << "1"
            << Records{{{"t1", "t2"}, {"a"}, "p.bmp"}};
        QTest::newRow("lines after a picture marker: name and text whatever they hold")
            << QStringList{"T", Q, P, A, K, A, "a", K, "1"} << 1 << "1" << Records{{{K}, {"a"}, A}};
        QTest::newRow("first line after the answers marker is an answer")
            << QStringList{"T", Q, "t", A, K, "b", K, "1"} << 1 << "1"
            << Records{{{"t"}, {K, "b"}, D}};
        QTest::newRow("question marker right after the answers marker is an answer")
            << QStringList{"T", Q, "t", A, Q, "b", K, "1"} << 1 << "1"
            << Records{{{"t"}, {Q, "b"}, D}};
        // From the second answer on, a question or key marker ends the list. The other two markers
        // have no meaning there and are stored like any line.
        QTest::newRow("picture and answers markers among the answers are answers")
            << QStringList{"T", Q, "t", A, "a", P, A, "d", K, "1"} << 1 << "1"
            << Records{{{"t"}, {"a", P, A, "d"}, D}};
        QTest::newRow("empty line after the last answer is one more answer")
            << QStringList{"T", Q, "t", A, "a", "b", "c", "d", "", Q, "u", A, "e", K, "12"} << 2
            << "12" << Records{{{"t"}, {"a", "b", "c", "d", ""}, D}, {{"u"}, {"e"}, D}};
        QTest::newRow("five answer lines are all stored")
            << QStringList{"T", Q, "t", A, "a", "b", "c", "d", "e", K, "1"} << 1 << "1"
            << Records{{{"t"}, {"a", "b", "c", "d", "e"}, D}};
        // A marker must match as a whole line. With the blank it has four characters instead of
        // three, so it is stored, and the parse goes on to the real marker two lines later.
        QTest::newRow("a marker followed by a blank is an ordinary line")
            << QStringList{"T", Q, "t", A, "a", K + " ", "c", K, "1"} << 1 << "1"
            << Records{{{"t"}, {"a", K + " ", "c"}, D}};
        QTest::newRow("an upper-case marker is an ordinary line")
            << QStringList{"T", Q, "t", A, "a", QStringLiteral("\\К\\"), K, "1"} << 1 << "1"
            << Records{{{"t"}, {"a", QStringLiteral("\\К\\")}, D}};
        // The second block has picture and text but meets the key marker before an answers marker.
        // Record 2 is filled although the count stays 1, so code that reads the store must go by
        // the count, not by which records hold text.
        QTest::newRow("text before the key marker is stored but not counted")
            << QStringList{"T", Q, "t1", A, "a", Q, P, "p.bmp", "t2", K, "12"} << 1 << "12"
            << Records{{{"t1"}, {"a"}, D}, {{"t2"}, {}, "p.bmp"}};
        QTest::newRow("lines after the key line change nothing")
            << QStringList{"T", Q, "t", A, "a", K, "4", Q, "x", A, K, P} << 1 << "4"
            << Records{{{"t"}, {"a"}, D}};
        // The parser hands the key line on as it stands. Whether it holds digits, or enough of
        // them, is not decided here.
        QTest::newRow("the key line is taken whatever it holds")
            << QStringList{"T", Q, "t", A, "a", K, Q} << 1 << Q << Records{{{"t"}, {"a"}, D}};
        QTest::newRow("ten questions fit")
            << tenBlocks() + QStringList{K, "1234123412"} << 10 << "1234123412" << tenRecords();
    }
    void consequences() {
        QFETCH(QStringList, file);
        QFETCH(int, count);
        QFETCH(QString, key);
        QFETCH(Records, records);
        QuestionStore store;
        // readTestBlocks is called directly because it returns a count of 0 for a test without
        // questions, which some rows expect; parseTest refuses such a test.
        const ParsedTest parsed = readTestBlocks(fileLines(file), store);
        QCOMPARE(parsed.count, count);
        QCOMPARE(platform::fromCp1251(parsed.keyLine), key);
        compareStore(store, records);
        // Starting after the expected records, this catches a parse that stores text or answers
        // further on than the row allows.
        for (qsizetype q = records.size() + 1; q <= kMaxQuestions; ++q)
            QCOMPARE(store[size_t(q)].Question.count() + store[size_t(q)].Answers.count(), 0);
    }

    void failures_data() {
        QTest::addColumn<QStringList>("file");
        QTest::addColumn<QString>("message");
        const auto outOfBounds = [](int index) {
            return QStringLiteral("List index out of bounds (%1)").arg(index);
        };
        QTest::newRow("empty file") << QStringList{} << outOfBounds(0);
        QTest::newRow("title only") << QStringList{"T"} << outOfBounds(1);
        QTest::newRow("preamble without a question marker")
            << QStringList{"T", "a", "b"} << outOfBounds(3);
        QTest::newRow("ends with its last answer, no key marker")
            << QStringList{"T", Q, "t", A, "a", "b", "c", "d"} << outOfBounds(8);
        QTest::newRow("key marker without a key line")
            << QStringList{"T", Q, "t", A, "a", K} << outOfBounds(6);
        QTest::newRow("key marker in the preamble without a key line")
            << QStringList{"T", K} << outOfBounds(2);
        QTest::newRow("question marker at the end") << QStringList{"T", Q} << outOfBounds(2);
        QTest::newRow("picture marker at the end") << QStringList{"T", Q, P} << outOfBounds(3);
        QTest::newRow("picture name at the end")
            << QStringList{"T", Q, P, "p.bmp"} << outOfBounds(4);
        QTest::newRow("text line at the end") << QStringList{"T", Q, "t"} << outOfBounds(3);
        QTest::newRow("answers marker at the end") << QStringList{"T", Q, "t", A} << outOfBounds(4);
        // All lines are present, so nothing runs past the end; the parse reaches the key with no
        // question counted and is refused for that.
        QTest::newRow("no question")
            << QStringList{"T", K, "1"} << QStringLiteral("В тесте нет ни одного вопроса.");
        QTest::newRow("an eleventh question block")
            << tenBlocks() + QStringList{Q, "t", A, "a", K, "12341234123"}
            << QStringLiteral("В тесте больше десяти вопросов.");
        QTest::newRow("an eleventh question marker at the end")
            << tenBlocks() + QStringList{Q} << QStringLiteral("В тесте больше десяти вопросов.");
    }
    void failures() {
        QFETCH(QStringList, file);
        QFETCH(QString, message);
        QuestionStore store;
        // QFAIL returns from the test, so a parse that succeeds cannot pass. Catching the base
        // type takes both the index errors and the refusals with their own text.
        try {
            parseTest(fileLines(file), store);
            QFAIL("no error");
        } catch (const platform::Exception& error) {
            QCOMPARE(error.message(), message);
        }
    }

    // The refusal comes before anything is stored past the tenth record: the ten records hold
    // exactly the ten blocks.
    void eleventhBlockStoresNothing() {
        QuestionStore store;
        QVERIFY_THROWS_EXCEPTION(
            platform::Exception,
            parseTest(fileLines(tenBlocks() + QStringList{Q, "t", A, "a", K, "1"}), store));
        compareStore(store, tenRecords());
        // Record 0 belongs to no question, as numbering starts at 1, so it must be empty even
        // after a refused eleventh block.
        QCOMPARE(store[0].Question.count() + store[0].Answers.count(), 0);
    }

    void titleIsGivenBeforeAFailure() {
        QuestionStore store;
        QString title;
        // The file ends after its text line, so the parse fails on index 3. The title must have
        // been handed over by then, so the callback has to run before the blocks are read, not
        // after a successful parse.
        QVERIFY_THROWS_EXCEPTION(
            platform::EListError,
            parseTest(fileLines({QStringLiteral("Тема"), Q, "t"}), store,
                      [&](std::string_view t) { title = platform::fromCp1251(t); }));
        QCOMPARE(title, QStringLiteral("Тема"));
    }

    // Lines of an earlier (failed) load never reach the next test.
    void recordsAreEmptiedFirst() {
        QuestionStore store;
        // The loop also fills record 0 and the records past the single question, so leftovers show
        // wherever the parse does not write again.
        for (kltRec& record : store) {
            record.Question.append("old text");
            record.Answers.append("old answer");
            record.Picture = "old.bmp";
        }
        const ParsedTest parsed = parseTest(fileLines({"T", Q, "t", A, "a", K, "1"}), store);
        QCOMPARE(parsed.count, 1);
        compareStore(store, {{{"t"}, {"a"}, D}});
        // The new file has one question, so records 2 and up can be empty only if the parse clears
        // the whole store first, picture names included.
        for (size_t q = 2; q <= size_t(kMaxQuestions); ++q) {
            QCOMPARE(store[q].Question.count() + store[q].Answers.count(), 0);
            QVERIFY(store[q].Picture.empty());
        }
    }

    // The stored lines outlive the text they were read from, whether the questions are a
    // small part of it (a long preamble) or most of it (answers that fill the file), and
    // whether the text is emptied or loaded anew after the parse.
    void storedLinesOutliveTheText_data() {
        // The two files are opposites in how much of the text ends up in the store: three lines
        // out of about two thousand, or nearly all of them.
        QTest::addColumn<QStringList>("file");
        QTest::addColumn<QStringList>("answers");
        QStringList preamble{"T"};
        for (int i = 0; i < 2000; ++i)
            preamble << QStringLiteral("строка %1").arg(i);
        QTest::newRow("long preamble")
            << (preamble + QStringList{Q, "t", A, "a", "b", K, "1"}) << QStringList{"a", "b"};
        QStringList many;
        for (int i = 0; i < 2000; ++i)
            many << QString::number(i);
        QTest::newRow("answers fill the file")
            << (QStringList{"T", Q, "t", A} + many + QStringList{K, "1"}) << many;
    }
    void storedLinesOutliveTheText() {
        QFETCH(QStringList, file);
        QFETCH(QStringList, answers);
        QuestionStore store;
        platform::StringList lines = fileLines(file);
        QCOMPARE(parseTest(lines, store).count, 1);
        // Loading other text into the same list replaces what the records were read from. If they
        // still referred to the old text, the comparison below would see changed or freed memory.
        lines.loadFromBytes("other\r\nlines\r\n");
        compareStore(store, {{{"t"}, answers, D}});
        lines.clear();
        // Here the list is a temporary, destroyed at the end of this statement, so the comparison
        // runs after its source is gone. The store also still holds the first parse, which must be
        // replaced and not added to.
        QCOMPARE(parseTest(fileLines(file), store).count, 1);
        compareStore(store, {{{"t"}, answers, D}});
    }

    void markersAreTheirBytes() {
        // The bytes are compared directly as well as through fromCp1251, so a mistake in the
        // conversion cannot hide a wrong marker. The length 3 is two backslashes and one letter.
        QCOMPARE(QByteArray(kQuestionMarker.data(), 3), QByteArray("\x5C\xE2\x5C"));
        QCOMPARE(platform::fromCp1251(kQuestionMarker), Q);
        QCOMPARE(platform::fromCp1251(kPictureMarker), P);
        QCOMPARE(platform::fromCp1251(kAnswersMarker), A);
        QCOMPARE(platform::fromCp1251(kKeyMarker), K);
    }

    // The trace tells where each part of the file stood, and where a failing parse was.
    void trace_data() {
        using Stage = ParseTrace::Stage;
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("stage");
        QTest::addColumn<QList<int>>("markers");        // each block's question marker
        QTest::addColumn<QList<int>>("answersMarkers"); // each block's answers marker
        QTest::addColumn<QList<int>>("pictureNames");   // each block's kept picture name line
        QTest::addColumn<int>("keyMarker");
        QTest::addColumn<int>("stageLine");
        QTest::newRow("two questions")
            << QStringList{"T", "note", Q,     P,     "p.bmp", "q1", A, "1",
                           "2", Q,      "q2a", "q2b", A,       "1",  K, "12"}
            << int(Stage::Done) << QList<int>{2, 9} << QList<int>{6, 12} << QList<int>{4, -1} << 14
            << 15;
        QTest::newRow("no key marker: the answers ran to the end")
            << QStringList{"T", Q, "q", A, "1", "2"} << int(Stage::Answers) << QList<int>{1}
            << QList<int>{3} << QList<int>{-1} << -1 << 3;
        QTest::newRow("a picture marker on the last line")
            << QStringList{"T", Q, P} << int(Stage::PictureName) << QList<int>{1} << QList<int>{-1}
            << QList<int>{-1} << -1 << 2;
        QTest::newRow("no question marker")
            << QStringList{"T", "x"} << int(Stage::Preamble) << QList<int>{} << QList<int>{}
            << QList<int>{} << -1 << 1;
        // The key line itself is absent, so stageLine stays on the marker at 5, the same value as
        // keyMarker. In the finished parse above the two differ by one.
        QTest::newRow("a key marker without key line")
            << QStringList{"T", Q, "q", A, "1", K} << int(Stage::KeyLine) << QList<int>{1}
            << QList<int>{3} << QList<int>{-1} << 5 << 5;
    }
    void trace() {
        QFETCH(QStringList, lines);
        QFETCH(int, stage);
        QFETCH(QList<int>, markers);
        QFETCH(QList<int>, answersMarkers);
        QFETCH(QList<int>, pictureNames);
        QFETCH(int, keyMarker);
        QFETCH(int, stageLine);
        std::array<kltRec, kMaxQuestions + 1> store;
        ParseTrace trace;
        try {
            // Four of the five rows end in an index error, and the trace written up to then is
            // what matters. Other exception types are not caught and would fail the test.
            readTestBlocks(fileLines(lines), store, {}, &trace);
        } catch (const platform::EListError&) {
        }
        QCOMPARE(int(trace.stage), stage);
        QList<int> seenMarkers, seenAnswers, seenPictures;
        // The blocks are spread over three lists in step: position i in each belongs to the same
        // block. A block is listed from its question marker on, even if the parse fails before its
        // answers.
        for (const ParseTrace::Block& block : trace.blocks) {
            seenMarkers << block.marker;
            seenAnswers << block.answersMarker;
            seenPictures << block.pictureName;
        }
        QCOMPARE(seenMarkers, markers);
        QCOMPARE(seenAnswers, answersMarkers);
        QCOMPARE(seenPictures, pictureNames);
        QCOMPARE(trace.keyMarker, keyMarker);
        QCOMPARE(trace.stageLine, stageLine);
    }
};

// This macro supplies a main that runs the slots without creating an application object. The moc
// include after it is needed because the Q_OBJECT class is defined in a source file, not in a
// header.
QTEST_APPLESS_MAIN(TestParser)
#include "test_parser.moc"
