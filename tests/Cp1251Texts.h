#pragma once
// Russian texts as teachers write them in Windows-1251: none of them may be taken for UTF-8.
// Shared by the test of the rule and the test of real-life files through the program.

#include <QList>
#include <QString>
#include <utility>

namespace testfiles {

inline QList<std::pair<const char*, QString>> windows1251Texts() {
    return {
        {"all 66 letters",
         QStringLiteral("АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя")},
        {"Ё alone", QStringLiteral("Ё")},
        {"ё alone", QStringLiteral("ё")},
        {"Ё in a title", QStringLiteral("ЁЛКИ И ЁЖИКИ")},
        {"ё after ASCII", QStringLiteral("Test ё")},
        {"one letter after ASCII", QStringLiteral("Class 5А")},
        {"quotes and dashes", QStringLiteral("«Война и мир» — роман; „цитата“ – тире … №5 ‘а’ •")},
        {"a capital after a capital", QStringLiteral("ВЁДРА")},
        {"short line", QStringLiteral("Да")},
        {"a title", QStringLiteral("География России")},
        {"long line",
         QStringLiteral("Какое озеро самое глубокое в мире? Байкал, Ладожское, Онежское, Ильмень. ")
             .repeated(50)},
        {"a question with numbers", QStringLiteral("Сколько будет 2 + 2 * 2? Ответ: 6 (шесть).")},
        {"degrees and section signs", QStringLiteral("t = 36,6° § 3 ±1 µ ¶ ©")},
    };
}

} // namespace testfiles
