/*
 * Empties the store's records in place, place 0 included.
 */
#include "quiz/QuestionStore.h"

namespace quiz {

void clearQuestions(QuestionStore& store, Pictures pictures) {
    for (kltRec& record : store) {
        record.Question.clear();
        record.Answers.clear();
        // With keep, the old names outlast their questions.
        if (pictures == Pictures::clear)
            record.Picture.clear();
    }
}

} // namespace quiz
