#include "forms/LoadTest.h"

#include "forms/_kelto.h"
#include "forms/main.h"
#include "platform/Cp1251.h"
#include "quiz/TestState.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

quiz::ParsedTest LoadTest() {
    const std::string entry(quiz::TopicFiles.get(Form1->selectedIndex()));
    // The entry is the file system's own name; it is shown in a message as the system decodes it.
    const QString fileName = QFile::decodeName(QByteArray::fromStdString(entry));
    quiz::TestLines.loadFromFile(QDir::current().filePath(fileName), fileName);
    return quiz::parseTest(quiz::TestLines, quiz::Questions, [](const std::string& title) {
        if (Form2)
            Form2->setWindowTitle(platform::fromCp1251(title));
    });
}
