// Files that are not what they seem, through every reader of files from outside: the first-line
// read of the topic scan, the test-file load and the picture loader. Each is refused or read
// with its bound before any read can block or run without end; a watchdog fails the test at
// once should one block.

#include "graphics/Picture.h"
#include "graphics/PictureChecks.h"
#include "platform/ByteReader.h"
#include "platform/DirectorySearch.h"
#include "platform/Errors.h"
#include "platform/SafeFile.h"
#include "platform/StringList.h"
#include "tests/HostileFiles.h"
#include "tests/TestFiles.h"

#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

using namespace platform;
using namespace std::chrono_literals;
using testfiles::writeFile;

namespace {

enum class Kind {
    Fifo,
    DevZero,
    DevUrandom,
    Socket,
    DevTty,
    LinkLoop,
    Folder,
    Sparse8G,
    OverBound,
    AtBound,
    Regular
};

// Makes the entry at path; what it is decides what each reader must make of it.
void make(Kind kind, const QString& path) {
    switch (kind) {
    case Kind::Fifo:
        hostile::makeFifo(path);
        break;
    case Kind::DevZero:
        hostile::makeLink(path, "/dev/zero");
        break;
    case Kind::DevUrandom:
        hostile::makeLink(path, "/dev/urandom");
        break;
    case Kind::Socket:
        hostile::makeSocket(path);
        break;
    case Kind::DevTty:
        // Opened when the tests run on a terminal, refused by the system when they do not.
        hostile::makeLink(path, "/dev/tty");
        break;
    case Kind::LinkLoop:
        hostile::makeLinkLoop(path);
        break;
    case Kind::Folder:
        QVERIFY(QDir().mkdir(path));
        break;
    case Kind::Sparse8G:
        hostile::makeSparse(path, qint64(8) << 30);
        break;
    case Kind::OverBound:
        hostile::makeSparse(path, qint64(kMaxTestFileBytes) + 1);
        break;
    case Kind::AtBound:
        // The bound itself is taken: a first line, then zeros (a NUL ends the text).
        hostile::makeSparse(path, qint64(kMaxTestFileBytes));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.write("Title\r\nline\r\n") > 0);
        }
        break;
    case Kind::Regular:
        writeFile(path, "Title\r\nline\r\n");
        break;
    }
}

// What a reader made of an entry: the class and message of its error, or "ok: " and a result.
template <class F> QString outcome(F&& read) {
    try {
        return QStringLiteral("ok: ") + read();
    } catch (const EInOutError& e) {
        return QStringLiteral("EInOutError %1: %2 [%3]")
            .arg(e.code())
            .arg(e.message(), e.fileName());
    } catch (const EFOpenError& e) {
        return QStringLiteral("EFOpenError: ") + e.message();
    } catch (const EFileTooLarge& e) {
        return QStringLiteral("EFileTooLarge: %1 [%2]").arg(e.message(), e.fileName());
    } catch (const EInvalidGraphic& e) {
        return QStringLiteral("EInvalidGraphic: ") + e.message();
    }
}

} // namespace

Q_DECLARE_METATYPE(Kind)

class TestHostileFiles : public QObject {
    Q_OBJECT
private slots:
    void readers_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("load");
        QTest::addColumn<QString>("picture");
        const QString denied = QStringLiteral("EInOutError 5: File access denied [t.bmp]");
        const auto deniedAs = [](const char* name) {
            return QStringLiteral("EInOutError 5: File access denied [%1]").arg(name);
        };
        QTest::newRow("FIFO") << Kind::Fifo << deniedAs("t.klt") << deniedAs("t.klt") << denied;
        QTest::newRow("link to /dev/zero")
            << Kind::DevZero << deniedAs("t.klt") << deniedAs("t.klt") << denied;
        QTest::newRow("link to /dev/urandom")
            << Kind::DevUrandom << deniedAs("t.klt") << deniedAs("t.klt") << denied;
        // Not regular files whose open may fail: refused the same way, whatever the open said.
        QTest::newRow("socket") << Kind::Socket << deniedAs("t.klt") << deniedAs("t.klt") << denied;
        QTest::newRow("link to /dev/tty")
            << Kind::DevTty << deniedAs("t.klt") << deniedAs("t.klt") << denied;
        QTest::newRow("ring of links")
            << Kind::LinkLoop << deniedAs("t.klt") << deniedAs("t.klt") << denied;
        // A folder keeps the errors it always had.
        QTest::newRow("folder") << Kind::Folder << deniedAs("t.klt")
                                << "EFOpenError: Cannot open file t.klt"
                                << "EFOpenError: Cannot open file t.bmp";
        // Refused before it is read: no 8 GB read, no 8 GB of memory.
        QTest::newRow("8 GB sparse file") << Kind::Sparse8G << "ok: "
                                          << "EFileTooLarge: Файл теста больше 256 МБ [t.klt]"
                                          << "EInvalidGraphic: Bitmap image is not valid";
        QTest::newRow("one byte over the bound")
            << Kind::OverBound << "ok: "
            << "EFileTooLarge: Файл теста больше 256 МБ [t.klt]"
            << "EInvalidGraphic: Bitmap image is not valid";
        QTest::newRow("at the bound") << Kind::AtBound << "ok: Title"
                                      << "ok: 2"
                                      << "EInvalidGraphic: Bitmap image is not valid";
        QTest::newRow("regular file") << Kind::Regular << "ok: Title"
                                      << "ok: 2"
                                      << "EInvalidGraphic: Bitmap image is not valid";
    }
    void readers() {
        QFETCH(Kind, kind);
        QFETCH(QString, title);
        QFETCH(QString, load);
        QFETCH(QString, picture);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        make(kind, dir.filePath("t.klt"));
        make(kind == Kind::AtBound || kind == Kind::OverBound ? Kind::Regular : kind,
             dir.filePath("t.bmp"));
        if (QTest::currentTestFailed())
            return;
        hostile::Watchdog watchdog(QTest::currentDataTag(), 60s);

        QCOMPARE(outcome([&] { return QString::fromLatin1(readFirstLine(dir.filePath("t.klt"))); }),
                 title);
        StringList lines;
        lines.loadFromBytes("kept\r\n");
        QCOMPARE(outcome([&] {
                     lines.loadFromFile(dir.filePath("t.klt"), QStringLiteral("t.klt"));
                     return QString::number(lines.count());
                 }),
                 load);
        if (!load.startsWith(QLatin1String("ok")))
            QCOMPARE(lines.get(0), std::string_view("kept")); // a failed load changes nothing
        QCOMPARE(outcome([&] {
                     loadPicture("t.bmp", kPictureSize, dir.path());
                     return QString();
                 }),
                 picture);
    }

    // A title is read up to its bound and no further: a first line of 20 MB without an end
    // costs one read of 4 KiB.
    void hugeTitle() {
        QTemporaryDir dir;
        writeFile(dir.filePath("t.klt"), QByteArray(20'000'000, 'x'));
        QCOMPARE(readFirstLine(dir.filePath("t.klt")), std::string(kMaxTitleBytes, 'x'));
    }

    // A file that shrinks and grows while it is loaded gives a whole result each time, the lines
    // of some length that it had, and never a signal: it is read, not mapped.
    void changingWhileRead() {
        QTemporaryDir dir;
        const QString path = dir.filePath("t.klt");
        QByteArray line = "0123456789abcdef\n";
        const QByteArray full = line.repeated(1 << 16);
        writeFile(path, full);
        std::atomic<bool> stop = false;
        std::thread changer([&] {
            QFile file(path);
            if (!file.open(QIODevice::ReadWrite))
                return;
            for (qint64 n = 0; !stop; ++n) {
                file.resize(n % 2 ? 0 : full.size() * 2);
                if (n % 2 == 0) {
                    file.seek(0);
                    file.write(full);
                }
            }
        });
        hostile::Watchdog watchdog("loading a changing file", 60s);
        StringList lines;
        for (int i = 0; i < 200; ++i) {
            lines.loadFromFile(path);
            for (int k = 0; k < lines.count(); ++k) {
                const std::string_view got = lines.get(k);
                // Zeros of a hole end the text; every line read is a line of the file or a
                // line cut by the end of what was read.
                if (got != std::string_view(line.constData(), 16) &&
                    !std::string_view(line.constData(), 16).starts_with(got)) {
                    stop = true;
                    changer.join();
                    QFAIL(qPrintable(QStringLiteral("line %1 of load %2 is %3")
                                         .arg(k)
                                         .arg(i)
                                         .arg(QString::fromLatin1(got.data(), got.size()))));
                }
            }
        }
        stop = true;
        changer.join();
    }

    // A bitmap stored from the top row down (a negative height) shows as Windows draws it: its
    // first row at the top, the same picture as the bottom-up one.
    void topDownBitmap_data() {
        QTest::addColumn<int>("bits");
        for (const int bits : {1, 4, 8, 24, 32})
            QTest::addRow("%d bits", bits) << bits;
    }
    void topDownBitmap() {
        QFETCH(int, bits);
        // 3 x 4 pixels: the top row red, the others blue; a table of two colours (blue, red).
        const int width = 3, height = 4;
        const auto file = [&](bool topDown) {
            const int rowBytes = (width * bits + 31) / 32 * 4;
            const int colours = bits <= 8 ? 2 : 0;
            QByteArray pixels;
            for (int r = 0; r < height; ++r) {
                const int y = topDown ? r : height - 1 - r; // the row as shown
                QByteArray row(rowBytes, '\0');
                for (int x = 0; x < width; ++x) {
                    const bool red = y == 0;
                    if (bits <= 8) {
                        const int bit = x * bits;
                        if (red)
                            row[bit / 8] = char(row[bit / 8] | (1 << (8 - bits - bit % 8)));
                    } else {
                        char* p = row.data() + x * (bits / 8);
                        p[0] = red ? 0 : char(0xFF); // blue, green, red
                        p[2] = red ? char(0xFF) : 0;
                    }
                }
                pixels += row;
            }
            QByteArray out("BM");
            const auto le32 = [&out](quint32 v) { platform::appendLe32(out, v); };
            const auto le16 = [&out](quint16 v) {
                out.append(char(v & 0xFF)).append(char(v >> 8));
            };
            const int offBits = 14 + 40 + colours * 4;
            le32(quint32(offBits + pixels.size()));
            le32(0);
            le32(quint32(offBits));
            le32(40);
            le32(quint32(width));
            le32(quint32(topDown ? -height : height));
            le16(1);
            le16(quint16(bits));
            le32(0); // no compression
            le32(quint32(pixels.size()));
            le32(0);
            le32(0);
            le32(quint32(colours));
            le32(0);
            if (colours)
                out += QByteArray("\xFF\x00\x00\x00\x00\x00\xFF\x00", 8);
            return out + pixels;
        };
        QTemporaryDir dir;
        writeFile(dir.filePath("down.bmp"), file(true));
        writeFile(dir.filePath("up.bmp"), file(false));
        const QImage down = loadPicture("down.bmp", kPictureSize, dir.path());
        const QImage up = loadPicture("up.bmp", kPictureSize, dir.path());
        QCOMPARE(down.pixelColor(100, 10), QColor(Qt::red));
        QCOMPARE(down.pixelColor(100, 190), QColor(Qt::blue));
        QCOMPARE(down, up);
    }

    // Only the image that will be shown is decoded: the other entries here are PNG images whose
    // data is broken, and the icon still shows its largest image.
    void iconDecodesOneImage() {
        QByteArray broken = hostile::greyPng(16, 16, 0x10);
        broken.replace(broken.indexOf("IDAT") + 4, 8, QByteArray(8, '\xFF'));
        const QByteArray icon =
            hostile::iconOf({broken, hostile::greyPng(64, 64, 0xC0)}, {0, 1, 0});
        QCOMPARE(bestIconImage(icon), 1);
        QTemporaryDir dir;
        writeFile(dir.filePath("i.ico"), icon);
        const QImage image = loadPicture("i.ico", kPictureSize, dir.path());
        QCOMPARE(image.pixelColor(100, 100), QColor(0xC0, 0xC0, 0xC0));
    }

    // The icon bomb shows its one picture; a PNG beyond the bitmaps' pixel bound is not valid.
    void iconBounds() {
        QTemporaryDir dir;
        writeFile(dir.filePath("bomb.ico"), hostile::iconBomb());
        hostile::Watchdog watchdog("the icon bomb", 60s);
        QCOMPARE(loadPicture("bomb.ico", kPictureSize, dir.path()).pixelColor(100, 100),
                 QColor(0x80, 0x80, 0x80));

        // Only the header of an over-large PNG: it must be refused before any decoding.
        QByteArray tooLarge = hostile::greyPng(1, 1, 0);
        qToBigEndian<quint32>(5001, tooLarge.data() + 16);
        qToBigEndian<quint32>(5000, tooLarge.data() + 20);
        const QByteArray icon = hostile::iconOf({tooLarge}, {0});
        QVERIFY(!checkIcon(icon));
        writeFile(dir.filePath("large.ico"), icon);
        QCOMPARE(outcome([&] {
                     loadPicture("large.ico", kPictureSize, dir.path());
                     return QString();
                 }),
                 QStringLiteral("EInvalidGraphic: Icon image is not valid"));
        // At the bound itself the header passes.
        qToBigEndian<quint32>(5000, tooLarge.data() + 16);
        QVERIFY(checkIcon(hostile::iconOf({tooLarge}, {0})));
    }
};

QTEST_MAIN(TestHostileFiles)
#include "test_hostile_files.moc"
