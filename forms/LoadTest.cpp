#include "forms/LoadTest.h"

#include "forms/_kelto.h"
#include "forms/main.h"
#include "platform/Cp1251.h"
#include "platform/TestFileName.h"
#include "platform/TextEncoding.h"
#include "quiz/TestState.h"

quiz::ParsedTest LoadTest() {
    const std::string entry(quiz::TopicFiles.get(Form1->selectedIndex()));
    // Pictures are looked up in the folder as it stands now, once for the whole test.
    platform::forgetFolderListings();
    // The entry is opened by the very bytes the folder gave; they become text only in a message.
    quiz::TestLines.loadFromNativeFile(entry, platform::displayFileName(entry));
    return quiz::parseTest(quiz::TestLines, quiz::Questions, [](const std::string& title) {
        if (Form2)
            Form2->setWindowTitle(platform::fromCp1251(title));
    });
}
