#pragma once
// Reading a test file's lines into the question store.

#include "quiz/TestState.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quiz {

// The four marker lines, in Windows-1251 bytes: \в\ question, \и\ picture, \о\ answers and
// \к\ key. A line is a marker only when it is exactly these three bytes.
inline constexpr std::string_view kQuestionMarker = "\x5C\xE2\x5C";
inline constexpr std::string_view kPictureMarker = "\x5C\xE8\x5C";
inline constexpr std::string_view kAnswersMarker = "\x5C\xEE\x5C";
inline constexpr std::string_view kKeyMarker = "\x5C\xEA\x5C";

// The picture of a question whose block names none.
inline constexpr std::string_view kDefaultPicture = "default.bmp";

// The refusals of a file that the store cannot hold or that asks nothing.
QString tooManyQuestionsMessage(); // "В тесте больше десяти вопросов."
QString noQuestionMessage();       // "В тесте нет ни одного вопроса."

struct ParsedTest {
    int count = 0;       // number of question blocks, 1..10 (0..10 from readTestBlocks)
    std::string keyLine; // the line after the key marker
};

// Parses lines as a test file: calls onTitle with line 0 first (so a caller can show the title
// even when the parse fails later), empties the ten records, then fills them from the question
// blocks. Throws EListError when the steps run past the last line, and refuses a file with more
// than ten questions or none ("В тесте больше десяти вопросов.", "В тесте нет ни одного
// вопроса.") with platform::Exception.
ParsedTest parseTest(const platform::StringList& lines, QuestionStore& store,
                     const std::function<void(std::string_view title)>& onTitle = {});

// Where the steps found each part of a file, by 0-based line, for a report that names lines.
// Filled as the parse goes, so after a failure it tells what the parse was looking for.
struct ParseTrace {
    enum class Stage {
        Title,       // reading line 0
        Preamble,    // looking for the first "\в\" or "\к\"
        Question,    // reading a question's text (and its picture marker)
        PictureName, // the line after "\и\"
        Answers,     // reading answer lines up to "\в\" or "\к\"
        KeyLine,     // the line after "\к\"
        Done,
    };
    struct Block {
        int marker = -1;        // its "\в\"
        int pictureName = -1;   // the name line of the picture that the question keeps
        int lastText = -1;      // its last text line
        int answersMarker = -1; // its "\о\"
        // Marker lines that this question took as a text line or as an answer (a few at most,
        // so that a file of nothing but markers costs no more than its own size).
        std::vector<int> markersInText;
        std::vector<int> markersInAnswers;
    };
    static constexpr size_t kMaxMarkersKept = 16;
    Stage stage = Stage::Title;
    int question = 1;          // the question being read
    int stageLine = -1;        // the line where the current stage began
    std::vector<Block> blocks; // index q-1 for question q (one past the count when it failed)
    int keyMarker = -1;
    int keyLine = -1;
};

// The same steps without the refusal of a file with no question: a key marker before any
// question marker yields a count of 0 and the line after it as the key line.
ParsedTest readTestBlocks(const platform::StringList& lines, QuestionStore& store,
                          const std::function<void(std::string_view title)>& onTitle = {},
                          ParseTrace* trace = nullptr);

} // namespace quiz
