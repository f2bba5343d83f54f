#include "quiz/Texts.h"

namespace quiz {

// The first header of a test has two blanks after the point, later ones one: the program has
// always shown them so.
QString firstHeader(int position, int correct) {
    return QStringLiteral("Вопрос №%1.  Правильных ответов: %2.").arg(position).arg(correct);
}

QString nextHeader(int position, int correct) {
    return QStringLiteral("Вопрос №%1. Правильных ответов: %2.").arg(position).arg(correct);
}

QString reviewHeader(int position) {
    return QStringLiteral("Вопрос №%1.").arg(position);
}

QString rightVerdict() {
    return QStringLiteral("Ответ правильный.");
}

QString wrongVerdict() {
    return QStringLiteral("Неправильно!");
}

QString praiseLine() {
    return QStringLiteral("Поздравляю!");
}

QString rightAnswerLine(int key) {
    return QStringLiteral("Правильный ответ: ") + QString::number(key);
}

QString rightPercentLine(int percent) {
    return QStringLiteral("Правильных ответов: ") + QString::number(percent) + u'%';
}

QString wrongPercentLine(int percent) {
    return QStringLiteral("Неправильных ответов: ") + QString::number(percent) + u'%';
}

QString timeSpentLine(const QString& clockText) {
    return QStringLiteral("Затраченное время: ") + clockText;
}

} // namespace quiz
