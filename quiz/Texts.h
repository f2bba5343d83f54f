#pragma once
// The program's own lines: the verdicts, and those that combine a fixed text with numbers.

#include <QString>

namespace quiz {

QString firstHeader(int position, int correct); // "Вопрос №1.  Правильных ответов: 0." (two blanks)
QString nextHeader(int position, int correct); // "Вопрос №3. Правильных ответов: 2."
QString reviewHeader(int position);            // "Вопрос №4."
QString rightVerdict();                        // "Ответ правильный."
QString wrongVerdict();                        // "Неправильно!"
QString praiseLine();                          // "Поздравляю!", below a right verdict
QString rightAnswerLine(int key);      // "Правильный ответ: 3", below a wrong one
QString rightPercentLine(int percent); // "Правильных ответов: 66%"
QString wrongPercentLine(int percent); // "Неправильных ответов: 33%"
QString timeSpentLine(const QString& clockText); // "Затраченное время: 00:01:07"

} // namespace quiz
