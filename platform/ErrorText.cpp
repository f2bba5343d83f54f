/*
 * Prepares the wording of error messages: withFullStop ends the message itself, and learnerLine
 * adds a Russian explanation found by comparing the message's text with known ones.
 */
#include "platform/ErrorText.h"

#include <initializer_list>

namespace platform {

QString withFullStop(const QString& message) {
    // Letters and digits have codes above the full stop's 46 and get one; "!" (33) and an empty
    // message stay unchanged.
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

namespace {

bool isOneOf(const QString& message, std::initializer_list<const char16_t*> texts) {
    for (const char16_t* text : texts)
        if (message == QStringView(text))
            return true;
    return false;
}

// What a message means for a learner; empty for the program's own messages, which are Russian.
QString meaning(const QString& message) {
    // The comparisons rely on the exact wording of the exceptions, so a text changed there must be
    // changed here too. Messages with a varying part, such as an index or a file name, are matched
    // by their fixed start or end.
    if (message.startsWith(u"List index out of bounds"))
        return QStringLiteral("В папке нет тестов, или в файле теста не хватает строк.");
    if (message.startsWith(u"Cannot open file "))
        return QStringLiteral("Нужный программе файл не найден или не открывается.");
    if (message == u"File access denied")
        return QStringLiteral("Файл не открывается: нет доступа, или это не обычный файл.");
    if (isOneOf(message, {u"File not found", u"Invalid filename", u"Too many open files",
                          u"Read beyond end of file", u"Disk full", u"Invalid numeric input"}) ||
        message.startsWith(u"I/O error "))
        return QStringLiteral("Файл не удалось прочитать.");
    if (message.endsWith(u" is not a valid integer value"))
        return QStringLiteral("В ключе теста не хватает цифр, или в нём стоит не цифра.");
    if (isOneOf(message, {u"Bitmap image is not valid", u"Icon image is not valid",
                          u"Metafile is not valid"}) ||
        message.startsWith(u"Unknown picture file extension"))
        return QStringLiteral("Рисунок к вопросу испорчен или в формате, которого программа не "
                              "знает.");
    if (message == u"Text exceeds memo capacity")
        return QStringLiteral("Файл справки слишком велик.");
    return {};
}

} // namespace

// Needs the message before withFullStop: "File access denied." with its stop would match nothing.
// An unknown message gives only the request to tell the teacher.
QString learnerLine(const QString& message) {
    const QString what = meaning(message);
    const QString tell = QStringLiteral("Сообщите учителю.");
    return what.isEmpty() ? tell : what + u' ' + tell;
}

} // namespace platform
