#include "check/Warnings.h"

#include "platform/Cp1251.h"
#include "platform/DirectorySearch.h"
#include "platform/Errors.h"
#include "platform/Picture.h"
#include "quiz/StartTest.h"

#include <QHash>

namespace check {

bool cleanReport(const std::optional<QString>& error, const std::vector<Note>& notes) {
    if (error)
        return false;
    for (const Note& note : notes)
        if (note.errorBox)
            return false;
    return true;
}

namespace {

// How a picture name fares in a folder: nothing when it loads, else the failure.
struct PictureOutcome {
    bool loads = true;
    bool formatError = false; // the program falls back to default.bmp quietly
    QString message;
    mutable std::optional<Note> note; // made when first asked for
};

// A checker run looks at the same few pictures again and again (every question without a
// picture names default.bmp): each name is loaded once per folder.
QHash<QString, QHash<QByteArray, PictureOutcome>>& knownOutcomes() {
    static QHash<QString, QHash<QByteArray, PictureOutcome>> known;
    return known;
}

const PictureOutcome& pictureOutcome(const std::string& picture, const QString& testDir) {
    QHash<QByteArray, PictureOutcome>& inFolder = knownOutcomes()[testDir];
    const QByteArray key = QByteArray::fromStdString(picture);
    auto it = inFolder.find(key);
    if (it != inFolder.end())
        return *it;
    PictureOutcome outcome;
    try {
        platform::loadPicture(picture, platform::kPictureSize, testDir);
    } catch (const platform::EInvalidGraphic& e) {
        outcome = {false, true, e.message(), std::nullopt};
    } catch (const platform::EInOutError& e) {
        // Not a regular file (a pipe, a device): the question window falls back quietly too.
        outcome = {false, true, e.message(), std::nullopt};
    } catch (const platform::Exception& e) {
        outcome = {false, false, e.message(), std::nullopt};
    }
    return *inFolder.insert(key, outcome);
}

} // namespace

void forgetPictureOutcomes() {
    knownOutcomes().clear();
}

std::optional<QString> nameWarning(std::string_view nativeName) {
    if (platform::matchesPattern(nativeName, "*.klt"))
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

std::optional<Note> pictureNote(int question, const std::string& picture, const QString& testDir) {
    const PictureOutcome& outcome = pictureOutcome(picture, testDir);
    if (outcome.loads)
        return std::nullopt;
    // The note's text after "Вопрос N" is the same for every question that names this picture.
    if (!outcome.note) {
        const QString name = platform::fromCp1251(picture);
        Note note;
        if (!outcome.formatError) {
            note.text = QStringLiteral(": рисунок %1 не загружается (%2); при показе вопроса "
                                       "будет сообщение об ошибке, а вместо рисунка — "
                                       "default.bmp.")
                            .arg(name, outcome.message);
            note.errorBox = true;
            note.advice =
                QStringLiteral("положите файл %1 в папку теста или исправьте имя").arg(name);
        } else {
            note.text = QStringLiteral(": рисунок %1 не загружается (%2); вместо него будет "
                                       "показан default.bmp.")
                            .arg(name, outcome.message);
            note.advice = QStringLiteral("годятся рисунки .bmp, .ico, .wmf и .emf");
            // The quiet fallback itself needs default.bmp.
            const PictureOutcome& fallback =
                pictureOutcome(std::string(quiz::kDefaultPicture), testDir);
            if (!fallback.loads) {
                note.text += QStringLiteral(" Но и default.bmp не загружается (%1): при показе "
                                            "вопроса будет сообщение об ошибке.")
                                 .arg(fallback.message);
                note.errorBox = true;
                note.advice += QStringLiteral("; положите в папку рисунок default.bmp");
            }
        }
        outcome.note = note;
    }
    Note note = *outcome.note;
    note.text.prepend(QStringLiteral("Вопрос ") + QString::number(question));
    return note;
}

std::vector<Note> questionNotes(const quiz::QuestionStore& store, int count,
                                const std::string& keyLine, const QString& testDir,
                                const quiz::ParseTrace& trace) {
    std::vector<Note> notes;
    for (int q = 1; q <= count; ++q) {
        const quiz::kltRec& record = store[size_t(q)];
        const quiz::ParseTrace::Block block = size_t(q) <= trace.blocks.size()
                                                  ? trace.blocks[size_t(q - 1)]
                                                  : quiz::ParseTrace::Block{};
        // Character q of the key line is the key of question q; a test that starts has a digit
        // there.
        const int digit = quiz::keyDigit(keyLine, q);
        if (const auto text = keyWarning(q, digit))
            notes.push_back({*text, trace.keyLine + 1, false,
                             QStringLiteral("на месте %1 в ключе напишите номер правильного "
                                            "ответа, от 1 до 4")
                                 .arg(q)});
        const int answers = record.Answers.count();
        if (const auto text = answersWarning(q, answers)) {
            Note note{*text, block.answersMarker + 1, answers < 4, {}};
            note.advice = answers < 4
                              ? QStringLiteral("допишите ответы под \\о\\: их должно быть четыре, "
                                               "по одному в строке")
                              : QStringLiteral("уберите лишние строки под \\о\\ (часто это "
                                               "пустая строка перед следующим \\в\\)");
            notes.push_back(note);
        }
        if (auto note = pictureNote(q, record.Picture, testDir)) {
            note->line = block.pictureName >= 0 ? block.pictureName + 1 : block.marker + 1;
            notes.push_back(*note);
        }
    }
    return notes;
}

} // namespace check
