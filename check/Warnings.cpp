#include "check/Warnings.h"

#include "platform/Cp1251.h"
#include "platform/DirectorySearch.h"
#include "platform/Errors.h"
#include "platform/Picture.h"
#include "quiz/StartTest.h"

namespace check {

std::optional<QString> nameWarning(const QString& fileName) {
    const QByteArray name = fileName.toUtf8();
    if (platform::matchesPattern(std::string_view(name.constData(), size_t(name.size())), "*.klt"))
        return std::nullopt;
    return QStringLiteral("Имя файла не оканчивается на .klt: в меню тем его не будет.");
}

std::optional<QString> keyWarning(int question, int keyDigit) {
    if (keyDigit >= 1 && keyDigit <= 4)
        return std::nullopt;
    return QStringLiteral("Вопрос %1: цифра ключа %2 не от 1 до 4, ни один ответ не будет "
                          "засчитан как правильный.")
        .arg(question)
        .arg(keyDigit);
}

std::optional<QString> answersWarning(int question, int answerLines) {
    if (answerLines == 4)
        return std::nullopt;
    if (answerLines < 4)
        return QStringLiteral("Вопрос %1: строк ответов %2, а нужно четыре; вопрос не удастся "
                              "показать целиком.")
            .arg(question)
            .arg(answerLines);
    return QStringLiteral("Вопрос %1: строк ответов %2, а показаны будут только первые четыре.")
        .arg(question)
        .arg(answerLines);
}

std::optional<QString> pictureWarning(int question, const std::string& picture,
                                      const QString& testDir) {
    const QString name = platform::fromCp1251(picture);
    try {
        platform::loadPicture(picture, platform::kPictureSize, testDir);
        return std::nullopt;
    } catch (const platform::EInvalidGraphic& e) {
        return QStringLiteral("Вопрос %1: рисунок %2 не загружается (%3); вместо него будет "
                              "показан default.bmp.")
            .arg(question)
            .arg(name, e.message());
    } catch (const platform::Exception& e) {
        return QStringLiteral("Вопрос %1: рисунок %2 не загружается (%3); при показе вопроса "
                              "будет сообщение об ошибке, а вместо рисунка — default.bmp.")
            .arg(question)
            .arg(name, e.message());
    }
}

QStringList questionWarnings(const quiz::QuestionStore& store, int count,
                             const std::string& keyLine, const QString& testDir) {
    QStringList warnings;
    for (int q = 1; q <= count; ++q) {
        const quiz::kltRec& record = store[size_t(q)];
        // Character q of the key line is the key of question q; a test that starts has a digit
        // there.
        const int digit = quiz::keyDigit(keyLine, q);
        for (const auto& warning : {keyWarning(q, digit), answersWarning(q, record.Answers.count()),
                                    pictureWarning(q, record.Picture, testDir)})
            if (warning)
                warnings.append(*warning);
    }
    return warnings;
}

} // namespace check
