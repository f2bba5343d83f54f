#include "forms/TopicSelection.h"

#include "controls/Guard.h"
#include "forms/main.h"
#include "quiz/TestState.h"

#include <QListWidget>
#include <QTimer>

bool selectTopicFile(const std::string& file) {
    if (!Form1)
        return false;
    for (int i = 0; i < quiz::TopicFiles.count(); ++i) {
        if (quiz::TopicFiles.get(i) != file || i >= Form1->ListBox1->count())
            continue;
        QListWidget* list = Form1->ListBox1;
        list->setCurrentRow(i);
        // The list lays out its rows only when shown; scroll once the event loop runs.
        QTimer::singleShot(0, list, platform::guardKept([list] {
                               if (list->currentItem())
                                   list->scrollToItem(list->currentItem());
                           }));
        return true;
    }
    return false;
}
