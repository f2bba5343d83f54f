#include "quiz/Parser.h"

#include "platform/Errors.h"

namespace quiz {

namespace {

// The parser's steps over the lines. Every read goes through the list, so a step that runs past
// the last line fails with the list's index error and the index it asked for.
class BlockReader {
public:
    BlockReader(const platform::StringList& lines, QuestionStore& store)
        : m_lines(lines)
        , m_store(store) {}

    ParsedTest run() {
        int i = 0;
        int q = 1;
        // Preamble: look for the first question marker from line 1 on; a key marker ends the
        // parse before any question.
        for (;;) {
            ++i;
            if (is(i, kQuestionMarker))
                break;
            if (is(i, kKeyMarker))
                return keyAt(i, q);
        }
        ++i;
        // One pass per text line. A new question begins only after an answers block.
        for (;;) {
            if (q > kMaxQuestions)
                throw platform::Exception(tooManyQuestionsMessage());
            kltRec& record = m_store[size_t(q)];
            if (is(i, kQuestionMarker))
                ++i;
            if (is(i, kPictureMarker)) {
                record.Picture = std::string(line(i + 1));
                i += 2;
            } else {
                record.Picture = kDefaultPicture;
            }
            record.Question.append(line(i));
            ++i;
            if (is(i, kAnswersMarker)) {
                ++i;
                // The first line after the marker is an answer whatever it holds.
                do {
                    record.Answers.append(line(i));
                    ++i;
                } while (!is(i, kQuestionMarker) && !is(i, kKeyMarker));
                ++q;
            }
            if (is(i, kKeyMarker))
                return keyAt(i, q);
        }
    }

private:
    std::string_view line(int i) const { return m_lines.get(i); }
    bool is(int i, std::string_view marker) const { return line(i) == marker; }

    ParsedTest keyAt(int markerLine, int q) const {
        ParsedTest result;
        result.keyLine = std::string(line(markerLine + 1));
        result.count = q - 1;
        return result;
    }

    const platform::StringList& m_lines;
    QuestionStore& m_store;
};

} // namespace

QString tooManyQuestionsMessage() {
    return QStringLiteral("В тесте больше десяти вопросов.");
}

QString noQuestionMessage() {
    return QStringLiteral("В тесте нет ни одного вопроса.");
}

ParsedTest readTestBlocks(const platform::StringList& lines, QuestionStore& store,
                          const std::function<void(const std::string& title)>& onTitle) {
    const std::string title(lines.get(0));
    if (onTitle)
        onTitle(title);
    // A failed load must not leave its lines for the next test.
    clearQuestions(store, Pictures::clear);
    return BlockReader(lines, store).run();
}

ParsedTest parseTest(const platform::StringList& lines, QuestionStore& store,
                     const std::function<void(const std::string& title)>& onTitle) {
    ParsedTest result = readTestBlocks(lines, store, onTitle);
    if (result.count == 0)
        throw platform::Exception(noQuestionMessage());
    return result;
}

} // namespace quiz
