/*
 * Prints a test file question by question after putting it through the quiz parser. Parsing fills
 * two things side by side: store holds each question's content, trace the line indexes it came
 * from, and the loop joins them by question number. The checks on the count and the key run before
 * the first question is printed. Everything happens in one try block, so a platform::Exception at
 * any step ends the preview with the program's message and leaves starts false.
 */
#include "check/Preview.h"

#include "check/Terminal.h"
#include "check/Warnings.h"
#include "platform/Cp1251.h"
#include "platform/ErrorText.h"
#include "platform/Errors.h"
#include "platform/StringList.h"
#include "quiz/Parser.h"
#include "quiz/StartTest.h"

#include <QStringList>

namespace check {

namespace {

// Takes line numbers counted from 1, both ends included: (5, 5) gives "строка 5", (5, 7) gives
// "строки 5–7".
QString lines(int first, int last) {
    return first == last ? QStringLiteral("строка %1").arg(first)
                         : QStringLiteral("строки %1–%2").arg(first).arg(last);
}

} // namespace

// Text from the file, names and error messages pass through visible before they join the output,
// while the colour codes are added around the result; new output should keep to this.
PreviewOutcome previewFile(const std::string& nativePath, const QString& shownName, bool colour) {
    const Colours c = coloursFor(colour);
    PreviewOutcome outcome;
    QString out;
    const auto dim = [&](const QString& text) {
        return QString::fromLatin1(c.dim) + text + QString::fromLatin1(c.reset);
    };
    platform::StringList file;
    quiz::QuestionStore store;
    quiz::ParseTrace trace;
    try {
        file.loadFromNativeFile(nativePath, shownName);
        const quiz::ParsedTest parsed = quiz::readTestBlocks(file, store, {}, &trace);
        // The heading is added before the checks below, so a test that fails them still shows its
        // name and title above the error.
        out += QString::fromLatin1(c.bold) + visible(shownName) +
               QStringLiteral(" — «%1»").arg(visible(platform::fromCp1251(file.get(0)))) +
               QString::fromLatin1(c.reset) + QLatin1Char('\n');
        if (parsed.count == 0)
            throw platform::Exception(quiz::noQuestionMessage());
        // Neither this call nor the next leaves a result: they are made for the exception that
        // takes control to the catch.
        quiz::requireStorableCount(parsed.count);
        // The key as a start reads it; a key that fails stops the start.
        quiz::keyByPosition(parsed.keyLine, parsed.count);
        // q counts from 1, as store and keyDigit do; trace.blocks counts from 0, hence q - 1 for
        // this question and q for the next one.
        for (int q = 1; q <= parsed.count; ++q) {
            const quiz::kltRec& record = store[size_t(q)];
            const quiz::ParseTrace::Block& block = trace.blocks[size_t(q - 1)];
            const int end = size_t(q) < trace.blocks.size() && trace.blocks[size_t(q)].marker >= 0
                                ? trace.blocks[size_t(q)].marker
                                : trace.keyMarker;
            out += QStringLiteral("\n%1Вопрос %2%3 %4\n")
                       .arg(QString::fromLatin1(c.bold))
                       .arg(q)
                       .arg(QString::fromLatin1(c.reset))
                       .arg(dim(QStringLiteral("(%1)").arg(lines(block.marker + 1, end))));
            for (const std::string_view text : record.Question.lines())
                out +=
                    QStringLiteral("  ") + visible(platform::fromCp1251(text)) + QLatin1Char('\n');
            // Filled in by pictureFailure and looked at only when that returns a failure: it
            // separates a silent switch to default.bmp from one with an error message.
            bool quiet = false;
            const std::optional<QString> failure =
                pictureFailure(record.Picture, QStringLiteral("."), &quiet);
            const QString picture = visible(platform::fromCp1251(record.Picture));
            QString pictureLine = QStringLiteral("  рисунок: ") + picture;
            if (block.pictureName < 0)
                pictureLine += QStringLiteral(" (своего рисунка нет)");
            else
                pictureLine +=
                    QLatin1Char(' ') + dim(QStringLiteral("(%1)").arg(
                                           lines(block.pictureName + 1, block.pictureName + 1)));
            // Compared by name, so a question that names the default picture itself counts as
            // well. When that picture fails there is nothing left to stand in, which is why this
            // case is tested before quiet.
            const bool isDefault = record.Picture == quiz::kDefaultPicture;
            if (failure)
                pictureLine += QString::fromLatin1(c.problem) +
                               (isDefault ? QStringLiteral(" — не загружается (%1): сообщение "
                                                           "об ошибке, рисунка не будет")
                                : quiet ? QStringLiteral(" — не загружается (%1), вместо "
                                                         "него default.bmp")
                                        : QStringLiteral(" — не загружается (%1): сообщение "
                                                         "об ошибке, вместо него default.bmp"))
                                   .arg(visible(*failure)) +
                               QString::fromLatin1(c.reset);
            else
                pictureLine += QStringLiteral(" — загружается");
            out += pictureLine + QLatin1Char('\n');
            // May lie outside 1 to 4; then no option gets the star and the message after the loop
            // gives the digit.
            const int right = quiz::keyDigit(parsed.keyLine, q);
            // Four options are printed however many answers the file has. With three answers, k =
            // 4 fails the test for there, which keeps get from reading past the end; if the key
            // says 4, the star stands beside the notice of the missing line.
            for (int k = 1; k <= 4; ++k) {
                const bool there = k <= record.Answers.count();
                const QString text =
                    there ? visible(platform::fromCp1251(record.Answers.get(k - 1))) : QString();
                QString option = QStringLiteral("  %1 %2) ")
                                     .arg(k == right ? QLatin1Char('*') : QLatin1Char(' '))
                                     .arg(k);
                if (!there)
                    option += QString::fromLatin1(c.problem) +
                              QStringLiteral("(нет строки: при показе вопроса будет сообщение "
                                             "об ошибке)") +
                              QString::fromLatin1(c.reset);
                else if (k == right)
                    option += QString::fromLatin1(c.right) + text +
                              QStringLiteral(" ← правильный") + QString::fromLatin1(c.reset);
                else
                    option += text;
                if (there)
                    option += QLatin1Char(' ') +
                              dim(QStringLiteral("(%1)").arg(
                                  lines(block.answersMarker + 1 + k, block.answersMarker + 1 + k)));
                out += option + QLatin1Char('\n');
            }
            if (right < 1 || right > 4)
                out += QString::fromLatin1(c.problem) +
                       QStringLiteral("  правильного ответа нет: цифра ключа %1").arg(right) +
                       QString::fromLatin1(c.reset) + QLatin1Char('\n');
            if (record.Answers.count() > 4)
                out += dim(QStringLiteral("  не показаны: %1\n")
                               .arg(lines(block.answersMarker + 5,
                                          block.answersMarker + record.Answers.count())));
        }
        // Set last, after every question has been printed without an exception.
        outcome.starts = true;
    } catch (const platform::Exception& error) {
        // Empty only when loading or parsing failed before the heading was added; the name then
        // has to be printed here.
        if (out.isEmpty())
            out += visible(shownName) + QLatin1Char('\n');
        out += QString::fromLatin1(c.problem) +
               QStringLiteral("тест не начнётся, сообщение программы: «%1»")
                   .arg(visible(platform::withFullStop(error.message()))) +
               QString::fromLatin1(c.reset) +
               QStringLiteral("\nЧто не так и что делать, скажет kelto-check без --preview.\n");
    }
    outcome.text = out.toUtf8();
    return outcome;
}

} // namespace check
