#include "quiz/Parser.h"

#include "platform/Errors.h"

namespace quiz {

namespace {

// The parser's steps over the lines. Every read goes through the list, so a step that runs past
// the last line fails with the list's index error and the index it asked for.
class BlockReader {
public:
    BlockReader(const platform::StringList& lines, QuestionStore& store, ParseTrace* trace)
        : m_lines(lines)
        , m_store(store)
        , m_trace(trace) {}

    ParsedTest run() {
        int i = 0;
        int q = 1;
        stage(ParseTrace::Stage::Preamble, 1);
        // Preamble: look for the first question marker from line 1 on; a key marker ends the
        // parse before any question.
        for (;;) {
            ++i;
            if (is(i, kQuestionMarker))
                break;
            if (is(i, kKeyMarker))
                return keyAt(i, q);
        }
        block(q).marker = i;
        ++i;
        // One pass per text line. A new question begins only after an answers block.
        for (;;) {
            if (q > kMaxQuestions)
                throw platform::Exception(tooManyQuestionsMessage());
            kltRec& record = m_store[size_t(q)];
            stage(ParseTrace::Stage::Question, i);
            if (is(i, kQuestionMarker))
                ++i;
            if (is(i, kPictureMarker)) {
                stage(ParseTrace::Stage::PictureName, i);
                record.Picture = std::string(line(i + 1));
                block(q).pictureName = i + 1;
                i += 2;
                stage(ParseTrace::Stage::Question, i - 2);
            } else {
                record.Picture = kDefaultPicture;
                block(q).pictureName = -1;
            }
            record.Question.appendLineOf(m_lines, i);
            block(q).lastText = i;
            noteMarker(block(q).markersInText, i);
            ++i;
            if (is(i, kAnswersMarker)) {
                block(q).answersMarker = i;
                stage(ParseTrace::Stage::Answers, i);
                ++i;
                // The first line after the marker is an answer whatever it holds.
                do {
                    record.Answers.appendLineOf(m_lines, i);
                    noteMarker(block(q).markersInAnswers, i);
                    ++i;
                } while (!is(i, kQuestionMarker) && !is(i, kKeyMarker));
                ++q;
                if (is(i, kQuestionMarker))
                    block(q).marker = i;
            }
            if (is(i, kKeyMarker))
                return keyAt(i, q);
        }
    }

private:
    std::string_view line(int i) const { return m_lines.get(i); }
    bool is(int i, std::string_view marker) const { return line(i) == marker; }

    ParsedTest keyAt(int markerLine, int q) const {
        if (m_trace) {
            m_trace->keyMarker = markerLine;
            m_trace->question = q;
        }
        stage(ParseTrace::Stage::KeyLine, markerLine);
        ParsedTest result;
        result.keyLine = std::string(line(markerLine + 1));
        result.count = q - 1;
        if (m_trace)
            m_trace->keyLine = markerLine + 1;
        stage(ParseTrace::Stage::Done, markerLine + 1);
        return result;
    }

    // Keeps line i in a trace's list when it is a marker that the steps took as text.
    void noteMarker(std::vector<int>& kept, int i) const {
        if (!m_trace || kept.size() >= ParseTrace::kMaxMarkersKept)
            return;
        const std::string_view text = line(i);
        if (text == kQuestionMarker || text == kPictureMarker || text == kAnswersMarker ||
            text == kKeyMarker)
            kept.push_back(i);
    }

    void stage(ParseTrace::Stage stage, int from) const {
        if (m_trace) {
            m_trace->stage = stage;
            m_trace->stageLine = from;
        }
    }

    // The trace's record of question q (a scratch record when there is no trace).
    ParseTrace::Block& block(int q) const {
        if (!m_trace)
            return m_scratch;
        m_trace->question = q;
        if (m_trace->blocks.size() < size_t(q))
            m_trace->blocks.resize(size_t(q));
        return m_trace->blocks[size_t(q - 1)];
    }

    const platform::StringList& m_lines;
    QuestionStore& m_store;
    ParseTrace* m_trace;
    mutable ParseTrace::Block m_scratch;
};

} // namespace

QString tooManyQuestionsMessage() {
    return QStringLiteral("В тесте больше десяти вопросов.");
}

QString noQuestionMessage() {
    return QStringLiteral("В тесте нет ни одного вопроса.");
}

ParsedTest readTestBlocks(const platform::StringList& lines, QuestionStore& store,
                          const std::function<void(std::string_view title)>& onTitle,
                          ParseTrace* trace) {
    if (trace)
        *trace = ParseTrace{};
    // The title is handed on as it stands: a file of one line is all title, and a copy of it
    // would double what the load takes.
    const std::string_view title = lines.get(0);
    if (onTitle)
        onTitle(title);
    // A failed load must not leave its lines for the next test.
    clearQuestions(store, Pictures::clear);
    ParsedTest parsed = BlockReader(lines, store, trace).run();
    // The questions share the test's text while it is read. When their lines are a small part
    // of it, they take copies, so that the text can go once it is no longer read; when they are
    // most of it (answers that fill the file), sharing it costs less than any copy.
    std::size_t stored = 0;
    for (const kltRec& record : store)
        stored += record.Question.textBytes() + record.Answers.textBytes();
    if (stored <= lines.textBytes() / 4)
        for (kltRec& record : store) {
            record.Question.ownLines();
            record.Answers.ownLines();
        }
    return parsed;
}

ParsedTest parseTest(const platform::StringList& lines, QuestionStore& store,
                     const std::function<void(std::string_view title)>& onTitle) {
    ParsedTest result = readTestBlocks(lines, store, onTitle);
    if (result.count == 0)
        throw platform::Exception(noQuestionMessage());
    return result;
}

} // namespace quiz
