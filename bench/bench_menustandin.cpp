// The baseline of bench_startup.sh: the topic menu as a plain one-window Qt program would build
// it, with Qt's own widgets and nothing else: the same style, fonts and window, a heading label,
// the list of the titles (the first line of every *.klt file of the working folder), a line and
// three buttons with small painted glyphs. It reads no help text and builds no other window.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyleFactory>
#include <QWidget>

namespace {

QFont pixelFont(const QString& family, int pixels, bool bold = false) {
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QIcon glyph(QColor colour, const QString& sign) {
    QPixmap pixmap(18, 18);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 2.5));
    painter.setFont(pixelFont(QStringLiteral("Liberation Sans"), 16, true));
    painter.drawText(pixmap.rect(), Qt::AlignCenter, sign);
    return QIcon(pixmap);
}

QPushButton* button(QWidget* parent, const QString& caption, const QIcon& icon, QRect geometry) {
    auto* result = new QPushButton(icon, caption, parent);
    result->setGeometry(geometry);
    return result;
}

// The title of a test: its first line, up to the first CR.
QString firstLine(const QString& name) {
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QByteArray line = file.readLine(4096);
    line.truncate(line.indexOf('\r') < 0 ? line.size() : line.indexOf('\r'));
    return QString::fromLatin1(line);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Windows")))
        app.setStyle(style);
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    palette.setColor(QPalette::Button, QColor(0xC0, 0xC0, 0xC0));
    app.setPalette(palette);
    app.setFont(pixelFont(QStringLiteral("Liberation Sans"), 11));

    QWidget window(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    window.setWindowTitle(QStringLiteral("Проверка знаний"));
    window.setFixedSize(573, 221);

    auto* heading = new QLabel(QStringLiteral("Выбери тему:"), &window);
    heading->setGeometry(222, 4, 132, 22);
    heading->setFont(pixelFont(QStringLiteral("Liberation Mono"), 19, true));
    QPalette navy = heading->palette();
    navy.setColor(QPalette::WindowText, QColor(0, 0, 0x80));
    heading->setPalette(navy);

    auto* list = new QListWidget(&window);
    list->setGeometry(4, 32, 565, 145);
    list->setFont(pixelFont(QStringLiteral("Liberation Mono"), 15));
    list->setUniformItemSizes(true);
    const QStringList files = QDir().entryList(
        {QStringLiteral("*.klt")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QString& name : files)
        list->addItem(firstLine(name));
    if (list->count() > 0)
        list->setCurrentRow(0);

    auto* line = new QFrame(&window);
    line->setGeometry(4, 184, 565, 9);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    button(&window, QStringLiteral("Выход"), glyph(Qt::red, QStringLiteral("x")),
           QRect(4, 192, 109, 25));
    button(&window, QStringLiteral("Справка"), glyph(Qt::darkCyan, QStringLiteral("?")),
           QRect(232, 192, 109, 25));
    auto* ok = button(&window, QStringLiteral("Продолжить"),
                      glyph(Qt::darkGreen, QStringLiteral("v")), QRect(460, 192, 109, 25));
    ok->setDefault(true);
    list->setFocus();

    window.show();
    return QApplication::exec();
}
