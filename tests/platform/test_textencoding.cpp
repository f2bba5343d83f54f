// The UTF-8 rule for texts that the program reads, the conversion into Windows-1251, the names
// of folder entries as text, and the Windows-1251 texts that must never be taken for UTF-8.

#include "platform/Cp1251.h"
#include "platform/DirectorySearch.h"
#include "platform/StringList.h"
#include "platform/TextEncoding.h"
#include "tests/Cp1251Texts.h"
#include "tests/TestFiles.h"

#include <QProcess>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <QTest>
#include <algorithm>
#include <cstdint>

using namespace platform;
using testfiles::writeFile;

namespace {

std::string bytes(const QByteArray& b) {
    return std::string(b.constData(), size_t(b.size()));
}

std::string cp1251(const QString& text) {
    return toCp1251(text);
}

// The text in another encoding, made by the system's iconv, as another editor would write it.
std::string viaIconv(const QString& text, const char* encoding) {
    QProcess iconv;
    iconv.start(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("UTF-8"),
                                          QStringLiteral("-t"), QString::fromLatin1(encoding)});
    iconv.write(text.toUtf8());
    iconv.closeWriteChannel();
    if (!iconv.waitForFinished(10000) || iconv.exitCode() != 0)
        qWarning("iconv failed for %s", encoding);
    return bytes(iconv.readAllStandardOutput());
}

const QString kTest = QStringLiteral(
    "География России\r\n\\в\\\r\nКакая река самая длинная?\r\n\\о\\\r\nДон\r\nВолга\r\n"
    "Обь\r\nЛена\r\n\\к\\\r\n3\r\n");
const QString kProse = QStringLiteral("Какое озеро самое глубокое в мире? Байкал, его глубина "
                                      "больше полутора километров, а вода чиста и прозрачна.");

} // namespace

class TestTextEncoding : public QObject {
    Q_OBJECT

private slots:
    void rule_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("utf8"); // taken for UTF-8 by the rule
        QTest::newRow("empty") << QByteArray() << true << false;
        QTest::newRow("ASCII only stays Windows-1251")
            << QByteArray("Test\r\n\\x\\") << true << false;
        QTest::newRow("Russian in UTF-8") << QStringLiteral("География").toUtf8() << true << true;
        QTest::newRow("byte order mark, ASCII after it")
            << QByteArray("\xEF\xBB\xBFTest") << true << true;
        QTest::newRow("byte order mark, then bytes that are not UTF-8")
            << QByteArray("\xEF\xBB\xBF\xC3\xE5\xEE") << false << true;
        QTest::newRow("four-byte character") << QByteArray("a \xF0\x9F\x98\x80") << true << true;
        QTest::newRow("highest character U+10FFFF")
            << QByteArray("\xF4\x8F\xBF\xBF") << true << true;
        QTest::newRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << false << false;
        QTest::newRow("overlong two bytes") << QByteArray("\xC0\xAF") << false << false;
        QTest::newRow("overlong two bytes C1") << QByteArray("\xC1\xBF") << false << false;
        QTest::newRow("overlong three bytes") << QByteArray("\xE0\x80\xAF") << false << false;
        QTest::newRow("overlong four bytes") << QByteArray("\xF0\x80\x80\xAF") << false << false;
        QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << false << false;
        QTest::newRow("last before surrogates") << QByteArray("\xED\x9F\xBF") << true << true;
        QTest::newRow("cut short at the end") << QByteArray("abc\xD0") << false << false;
        QTest::newRow("lone continuation byte") << QByteArray("\x80") << false << false;
        QTest::newRow("F5 lead byte") << QByteArray("\xF5\x80\x80\x80") << false << false;
        // The fast ASCII skip works on blocks: a high byte at every place of a long line.
        for (int at : {0, 7, 8, 31, 32, 33, 63, 64, 100}) {
            QByteArray good(120, 'a');
            good.replace(at, 2, "\xD0\x90");
            QTest::addRow("valid pair at %d", at) << good << true << true;
            QByteArray bad(120, 'a');
            bad[at] = '\xC0';
            QTest::addRow("Windows-1251 letter at %d", at) << bad << false << false;
        }
    }
    void rule() {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        QFETCH(bool, utf8);
        QCOMPARE(isValidUtf8(bytes(text)), valid);
        QCOMPARE(looksLikeUtf8(bytes(text)), utf8);
    }

    void conversion_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("cp1251");
        QTest::addColumn<bool>("bom");
        QTest::addColumn<QList<int>>("replaced");
        const auto win = [](const QString& s) { return QByteArray::fromStdString(cp1251(s)); };
        QTest::newRow("letters, Ё and ё, quotes and dashes")
            << QStringLiteral("Ёлка и ёж — «да» „нет“ … №1 € ™").toUtf8()
            << win(QStringLiteral("Ёлка и ёж — «да» „нет“ … №1 € ™")) << false << QList<int>{};
        QTest::newRow("markers and line ends stay")
            << QStringLiteral("Тема\r\n\\в\\\nВопрос\r\\о\\").toUtf8()
            << QByteArray("\xD2\xE5\xEC\xE0\r\n\\\xE2\\\n\xC2\xEE\xEF\xF0\xEE\xF1\r\\\xEE\\")
            << false << QList<int>{};
        QTest::newRow("byte order mark dropped")
            << QByteArray("\xEF\xBB\xBF") + QStringLiteral("Да").toUtf8()
            << win(QStringLiteral("Да")) << true << QList<int>{};
        QTest::newRow("characters outside Windows-1251 become ?")
            << QStringLiteral("a😀b中\nλ").toUtf8() << QByteArray("a?b?\n?") << false
            << QList<int>{1, 3, 5};
        QTest::newRow("after a byte order mark, a byte that is not UTF-8 is one ?")
            << QByteArray("\xEF\xBB\xBFx\xC3y\xD0") << QByteArray("x?y?") << true
            << QList<int>{1, 3};
        QTest::newRow("a Windows-1251 text is left as it is")
            << win(QStringLiteral("Привет")) << win(QStringLiteral("Привет")) << false
            << QList<int>{};
    }
    void conversion() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, cp1251);
        QFETCH(bool, bom);
        QFETCH(QList<int>, replaced);
        std::string converted = bytes(text);
        const TextSource source = toCp1251IfUtf8(converted);
        QCOMPARE(QByteArray::fromStdString(converted), cp1251);
        QCOMPARE(source.byteOrderMark, bom);
        QList<int> at;
        for (size_t offset : source.replaced)
            at << int(offset);
        QCOMPARE(at, replaced);
        QCOMPARE(source.replacedCount, size_t(replaced.size()));
    }

    // The conversion table agrees with the system's codec for every byte that has a character.
    void tableMatchesCodec() {
        // The decoding table is written out; every byte must decode as the system's codec does.
        for (int b = 0; b < 256; ++b) {
            const char byte = char(b);
            QStringDecoder decoder("windows-1251");
            QCOMPARE(fromCp1251(std::string_view(&byte, 1)),
                     decoder.decode(QByteArrayView(&byte, 1)));
        }
        for (int b = 0x20; b < 256; ++b) {
            const char byte = char(b);
            const QString decoded = fromCp1251(std::string_view(&byte, 1));
            if (b == 0x98)
                continue; // no character in Windows-1251
            QCOMPARE(decoded.size(), 1);
            QVERIFY2(cp1251ByteOf(decoded[0].unicode()) == b, qPrintable(QString::number(b, 16)));
        }
        QCOMPARE(cp1251ByteOf(U'\U0001F600'), 0);
        QCOMPARE(cp1251ByteOf(U'λ'), 0);
    }

    // Real Windows-1251 texts, as teachers write them: none may be taken for UTF-8, or the
    // program would garble a test that works today.
    void windows1251NeverTakenForUtf8_data() {
        QTest::addColumn<QString>("text");
        for (const auto& [row, text] : testfiles::windows1251Texts())
            QTest::newRow(row) << text;
        QTest::newRow("a marker") << QStringLiteral("\\в\\");
    }
    void windows1251NeverTakenForUtf8() {
        QFETCH(QString, text);
        std::string win = cp1251(text);
        QVERIFY(!looksLikeUtf8(win));
        const std::string before = win;
        QVERIFY(!toCp1251IfUtf8(win).utf8);
        QCOMPARE(win, before);
        // Every line of a whole test file written in that text, too.
        QVERIFY(!looksLikeUtf8(win + "\r\n\\\xE2\\\r\n" + win + "\r\n\\\xEE\\\r\n1\r\n"));
    }

    // Files from other editors are named by their encoding, by their markers or, without them,
    // by their letters, and turned into the Windows-1251 text they hold.
    void foreignEncodings_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("encoding"); // for iconv
        QTest::addColumn<QByteArray>("bom");
        QTest::addColumn<int>("guess");
        QTest::addColumn<bool>("byteOrderMark");
        QTest::addColumn<QByteArray>("command"); // the name iconv takes
        const auto row = [](const char* name, const QString& text, const char* encoding,
                            const QByteArray& bom, ForeignEncoding guess, const char* iconvName) {
            QTest::newRow(name) << text << QByteArray(encoding) << bom << int(guess)
                                << !bom.isEmpty() << QByteArray(iconvName);
        };
        row("UTF-16 LE, byte order mark", kTest, "UTF-16LE", "\xFF\xFE", ForeignEncoding::Utf16LE,
            "UTF-16");
        row("UTF-16 LE", kTest, "UTF-16LE", {}, ForeignEncoding::Utf16LE, "UTF-16LE");
        row("UTF-16 BE, byte order mark", kTest, "UTF-16BE", "\xFE\xFF", ForeignEncoding::Utf16BE,
            "UTF-16");
        row("UTF-16 BE", kTest, "UTF-16BE", {}, ForeignEncoding::Utf16BE, "UTF-16BE");
        row("UTF-16 LE, prose", kProse, "UTF-16LE", {}, ForeignEncoding::Utf16LE, "UTF-16LE");
        row("KOI8-R test", kTest, "KOI8-R", {}, ForeignEncoding::Koi8R, "KOI8-R");
        row("KOI8-R prose", kProse, "KOI8-R", {}, ForeignEncoding::Koi8R, "KOI8-R");
        row("CP866 test", kTest, "CP866", {}, ForeignEncoding::Cp866, "CP866");
        row("CP866 prose", kProse, "CP866", {}, ForeignEncoding::Cp866, "CP866");
        row("Windows-1251 test", kTest, "WINDOWS-1251", {}, ForeignEncoding::None, "WINDOWS-1251");
        row("Windows-1251 prose", kProse, "WINDOWS-1251", {}, ForeignEncoding::None,
            "WINDOWS-1251");
        for (const auto& [name, text] : testfiles::windows1251Texts())
            QTest::newRow(qPrintable(QStringLiteral("Windows-1251 text: ") + name))
                << text << QByteArray("WINDOWS-1251") << QByteArray() << int(ForeignEncoding::None)
                << false << QByteArray("WINDOWS-1251");
    }
    void foreignEncodings() {
        QFETCH(QString, text);
        QFETCH(QByteArray, encoding);
        QFETCH(QByteArray, bom);
        QFETCH(int, guess);
        QFETCH(bool, byteOrderMark);
        QFETCH(QByteArray, command);
        const std::string file = bytes(bom) + viaIconv(text, encoding.constData());
        const EncodingGuess guessed = guessForeignEncoding(file);
        QCOMPARE(int(guessed.encoding), guess);
        QCOMPARE(guessed.byteOrderMark, byteOrderMark);
        QCOMPARE(QByteArray(iconvName(guessed)), command);
        size_t replaced = 99;
        QCOMPARE(toCp1251From(guessed, file, &replaced), cp1251(text));
        QCOMPARE(replaced, size_t(0));
    }

    // A character that Windows-1251 has no place for becomes "?", and is counted.
    void foreignReplacements() {
        const std::string file = viaIconv(QStringLiteral("λ😀ы"), "UTF-16LE");
        size_t replaced = 0;
        QCOMPARE(toCp1251From({ForeignEncoding::Utf16LE, false}, file, &replaced),
                 std::string("??\xFB"));
        QCOMPARE(replaced, size_t(2));
    }

    // Every pair of Windows-1251 letters that would be valid UTF-8 has Ё or ё second: a text
    // would have to be made of such pairs alone to be taken for UTF-8.
    void letterPairs() {
        const QString letters =
            QStringLiteral("АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя");
        QStringList valid;
        for (const QChar a : letters)
            for (const QChar b : letters)
                if (looksLikeUtf8(cp1251(QString(a) + b)))
                    valid << QString(a) + b;
        for (const QString& pair : valid)
            QVERIFY2(pair[1] == QChar(u'Ё') || pair[1] == QChar(u'ё'), qPrintable(pair));
    }

    // Against Qt's own UTF-8 decoder, on texts pieced together from what real files hold:
    // ASCII, Cyrillic in UTF-8 and in Windows-1251, characters of three and four bytes, stray
    // bytes. The rule must agree on validity, and a valid text must convert character by
    // character.
    void agreesWithQtDecoder() {
        const QList<QByteArray> pieces{"a",
                                       " ",
                                       "\r\n",
                                       "\\",
                                       QStringLiteral("ж").toUtf8(),
                                       QStringLiteral("Ё").toUtf8(),
                                       QStringLiteral("€").toUtf8(),
                                       QStringLiteral("中").toUtf8(),
                                       QStringLiteral("😀").toUtf8(),
                                       "\xE6",
                                       "\xB8",
                                       "\xC0",
                                       "\xED\xA0\x80",
                                       "\xF4\x90\x80\x80",
                                       "\xE0\x9F\xBF",
                                       "\xF0\x8F\xBF\xBF",
                                       "\xC1\x81",
                                       "\xEF\xBF\xBF"};
        std::uint32_t seed = 12345;
        const auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 16) & 0x7FFF;
        };
        for (int round = 0; round < 20000; ++round) {
            QByteArray text;
            const int length = int(next() % 40);
            // Mostly valid pieces, so that valid texts with high bytes come up often.
            const bool cleanOnly = next() % 2 == 0;
            for (int k = 0; k < length; ++k)
                text += pieces[int(next() % (cleanOnly ? 9 : pieces.size()))];
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString decoded = decoder.decode(text);
            const bool qtValid = !decoder.hasError();
            QVERIFY2(isValidUtf8(bytes(text)) == qtValid, text.toHex().constData());
            std::string converted = bytes(text);
            const TextSource source = toCp1251IfUtf8(converted);
            const bool high =
                std::any_of(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; });
            QCOMPARE(source.utf8, qtValid && high); // no piece is a byte order mark
            if (!source.utf8) {
                QCOMPARE(converted, bytes(text));
                continue;
            }
            std::string expected;
            for (const char32_t c : decoded.toUcs4()) {
                const unsigned char b = cp1251ByteOf(c);
                expected += b ? char(b) : '?';
            }
            QVERIFY2(converted == expected, text.toHex().constData());
        }
    }

    void displayNames_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ASCII") << QByteArray("test.klt") << QStringLiteral("test.klt");
        QTest::newRow("UTF-8") << QStringLiteral("Тест.klt").toUtf8() << QStringLiteral("Тест.klt");
        QTest::newRow("Windows-1251")
            << QByteArray::fromStdString(cp1251(QStringLiteral("Тест.klt")))
            << QStringLiteral("Тест.klt");
    }
    void displayNames() {
        QFETCH(QByteArray, name);
        QFETCH(QString, shown);
        QCOMPARE(displayFileName(bytes(name)), shown);
    }

    // A load and a title read apply the rule to what they keep; a line is named by offset.
    void loadAndTitle() {
        QTemporaryDir dir;
        const QString path = dir.filePath("u.klt");
        writeFile(path, QByteArray("\xEF\xBB\xBF") +
                            QStringLiteral("Тема\r\nВопрос 😀\r\nа").toUtf8() +
                            QByteArray("\0x\r\n", 4));
        StringList list;
        list.loadFromFile(path);
        QCOMPARE(list.count(), 3);
        QCOMPARE(std::string(list.get(0)), cp1251(QStringLiteral("Тема")));
        QCOMPARE(std::string(list.get(1)), cp1251(QStringLiteral("Вопрос ?")));
        QCOMPARE(std::string(list.get(2)), cp1251(QStringLiteral("а")));
        QVERIFY(list.source().utf8);
        QVERIFY(list.source().byteOrderMark);
        QCOMPARE(list.source().replaced.size(), size_t(1));
        QCOMPARE(list.lineOfOffset(list.source().replaced[0]), 1);
        QCOMPARE(readFirstLine(path), cp1251(QStringLiteral("Тема")));

        // A Windows-1251 file keeps its bytes and tells of no conversion.
        writeFile(path, QByteArray::fromStdString(cp1251(QStringLiteral("Тема\r\nа"))));
        list.loadFromFile(path);
        QVERIFY(!list.source().utf8);
        QCOMPARE(std::string(list.get(0)), cp1251(QStringLiteral("Тема")));
    }
};

QTEST_GUILESS_MAIN(TestTextEncoding)
#include "test_textencoding.moc"
