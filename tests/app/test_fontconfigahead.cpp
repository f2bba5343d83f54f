// The font configuration read ahead, as the program starts: the design names become second
// names of the free fonts, the look then sets no substitution for them, and text in a design
// name is drawn glyph for glyph as in the free font's own name (the font the substitution would
// have given).

#include "app/FontConfigAhead.h"
#include "controls/Fonts.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

namespace {

QImage drawn(const QFont& font, const QString& text) {
    QImage image(400, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignLeft | Qt::AlignVCenter, text);
    return image;
}

QStringList g_namesKnown; // what FontConfigAhead::wait() returned at start-up

} // namespace

class TestFontConfigAhead : public QObject {
    Q_OBJECT

private slots:
    void designNamesAreSecondNamesWithoutSubstitution() {
        QCOMPARE(g_namesKnown, QStringList({controls::kCourierNew, controls::kMsSansSerif}));
        QVERIFY(QFont::substitutes(controls::kCourierNew).isEmpty());
        QVERIFY(QFont::substitutes(controls::kMsSansSerif).isEmpty());
    }

    void designNameDrawsTheFreeFont_data() {
        QTest::addColumn<QFont>("design");
        QTest::addColumn<QString>("freeFamily");
        const QString mono = QStringLiteral("Liberation Mono");
        const QString sans = QStringLiteral("Liberation Sans");
        QTest::newRow("question text") << controls::courierFont(15) << mono;
        QTest::newRow("heading, bold") << controls::courierFont(19, true) << mono;
        QTest::newRow("window font") << controls::windowFont() << sans;
        QTest::newRow("window font, bold")
            << platform::makeFont(controls::kMsSansSerif, 11, true) << sans;
    }
    void designNameDrawsTheFreeFont() {
        QFETCH(QFont, design);
        QFETCH(QString, freeFamily);
        QFont free = design;
        free.setFamily(freeFamily);
        QCOMPARE(QFontInfo(design).fixedPitch(), QFontInfo(free).fixedPitch());
        const QString text = QStringLiteral("Выбери тему: Topic 10, «Продолжить» W_iq");
        const QImage mine = drawn(design, text);
        QCOMPARE(mine, drawn(free, text));
        QVERIFY(mine != drawn(free, QString())); // something was drawn
    }
};

int main(int argc, char** argv) {
    // As in the program: read ahead before the application object, the look after it.
    FontConfigAhead fontConfig;
    QApplication app(argc, argv);
    g_namesKnown = fontConfig.wait();
    platform::applyLook(app, g_namesKnown);
    TestFontConfigAhead test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_fontconfigahead.moc"
