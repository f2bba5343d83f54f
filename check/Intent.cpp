/*
 * Compares where the test's author evidently meant questions to begin with where the parse put
 * them, and turns the differences into notes on what the pupil will see. scanLines collects
 * near-markers and intended question starts from the raw lines; intentNotes builds the program's
 * questions as line spans from the parse trace and sorts the starts into those spans. A start
 * outside the spans is a lost question, and two or more in one span are merged questions, for
 * which the earliest suspicious line is named. Line numbers are 0-based throughout and become
 * 1-based only when written into a note.
 */
#include "check/Intent.h"

#include "check/Explain.h"
#include "check/MarkerGuess.h"
#include "platform/Cp1251.h"

#include <QSet>
#include <algorithm>

namespace check {

namespace {

using quiz::kAnswersMarker, quiz::kKeyMarker, quiz::kPictureMarker, quiz::kQuestionMarker;

// Limits the notes only: the scan keeps up to 200 guesses, so a near-marker beyond the first 20
// can still be named as the cause of a merge.
constexpr int kMaxNearMarkers = 20;
// More starts than this cannot be a test (ten questions at most); the count still says so.
constexpr size_t kMaxStarts = 1000;

QString quotedLine(std::string_view line) {
    // The cut is made before decoding: Windows-1251 has one byte per character, so 40 bytes are 40
    // characters and none is split.
    QString text = platform::fromCp1251(line.substr(0, 40));
    if (line.size() > 40)
        text += QStringLiteral("…");
    return QStringLiteral("„%1“").arg(text);
}

QString numbers(const std::vector<int>& values) {
    QStringList parts;
    for (const int v : values)
        parts << QString::number(v);
    // Zero or one value needs no conjunction, and takeLast must not run on an empty list. The
    // values 1, 2, 3 give "1, 2 и 3".
    if (parts.size() <= 1)
        return parts.join(QString());
    const QString last = parts.takeLast();
    return parts.join(QStringLiteral(", ")) + QStringLiteral(" и ") + last;
}

// One of the author's questions: the line of its "\в\" (or of what was meant as one).
struct Span {
    int first = 0; // its marker
    int last = 0;  // the line before the next question's marker or the key marker
};

struct Scan {
    std::vector<std::pair<int, MarkerGuess>> guesses; // near-markers, by 0-based line
    std::vector<int> starts;                          // the author's question markers
};

// Starts at index 1, so the file's first line is never taken for a marker. With end below 1 the
// result is empty.
Scan scanLines(const platform::StringList& lines, int end) {
    Scan scan;
    bool afterQuestion = false, afterPicture = false;
    for (int i = 1; i <= end && i < lines.count(); ++i) {
        const std::string_view line = lines.get(i);
        if (afterPicture) {
            // The line after a picture marker is a file name, whatever it looks like.
            afterPicture = afterQuestion = false;
            continue;
        }
        // Stays empty for an ordinary line, which then clears both flags below.
        std::string_view meant;
        if (isMarkerLine(line)) {
            meant = line;
        } else if (line.size() <= 512) {
            // The guess may depend on the following line, which is read even when it lies past
            // end; the last line of the file gets an empty one.
            const std::string_view next = i + 1 < lines.count() ? lines.get(i + 1) : "";
            if (auto guess = guessMarker(line, next)) {
                meant = guess->marker;
                if (scan.guesses.size() < 200)
                    scan.guesses.emplace_back(i, std::move(*guess));
            }
        }
        // Question markers on consecutive lines count as one start: with markers at 3 and 4 only 3
        // is kept. Otherwise a doubled marker would look like an extra, merged question.
        if (meant == kQuestionMarker && !afterQuestion && scan.starts.size() < kMaxStarts)
            scan.starts.push_back(i);
        afterQuestion = meant == kQuestionMarker;
        afterPicture = meant == kPictureMarker;
        // A real key marker met here does not stop the scan: end already lies before the one the
        // trace settled on, so the program went on reading past this one.
        if (meant == kKeyMarker && !isMarkerLine(line))
            break; // the author's key marker: what follows is the key
    }
    return scan;
}

// Where line sits in the program's question q: its text, or its k-th answer.
QString placeOf(int line, int q, const quiz::ParseTrace::Block& block, std::string_view text) {
    if (block.answersMarker < 0 || line < block.answersMarker)
        return QStringLiteral("ученик увидит строку %1 в тексте вопроса %2")
            .arg(quotedLine(text))
            .arg(q);
    const int k = line - block.answersMarker;
    if (k <= 4)
        return QStringLiteral("ученик увидит %1 %2-м вариантом ответа вопроса %3")
            .arg(quotedLine(text))
            .arg(k)
            .arg(q);
    return QStringLiteral("строка %1 и всё, что ниже, попали в ответы вопроса %2, которых "
                          "ученик не видит")
        .arg(quotedLine(text))
        .arg(q);
}

// What to do about a real marker that the steps took as text or as an answer.
QString markerAdvice(const platform::StringList& lines, int line, bool inText) {
    const std::string_view text = lines.get(line);
    // A picture takes two lines, its marker and the file name, so the picture marker is looked for
    // two lines above, and in the check below the question marker two lines beneath.
    const bool pictureBefore = line >= 2 && lines.get(line - 2) == kPictureMarker;
    const bool pictureAhead = text == kPictureMarker && line + 2 < lines.count() &&
                              lines.get(line + 2) == kQuestionMarker;
    if (inText && pictureBefore)
        return QStringLiteral("строки \\и\\ и имя рисунка стоят после текста вопроса: "
                              "перенесите их перед его последней строкой");
    if (pictureAhead)
        return QStringLiteral("строки \\и\\ и имя рисунка стоят перед \\в\\: перенесите "
                              "их после \\в\\, перед последней строкой текста вопроса");
    return QStringLiteral("проверьте порядок строк: \\в\\, текст, \\о\\, четыре ответа");
}

Note nearMarkerNote(int line, const MarkerGuess& guess) {
    Note note;
    note.line = line + 1;
    note.text = QStringLiteral("Строка %1: ").arg(line + 1) +
                guess.faults.join(QStringLiteral(", ")) + QStringLiteral(" — маркер не распознан.");
    note.code = QStringLiteral("marker-typo");
    note.changesTest = true;
    const QString shown = shownMarker(guess.marker);
    // Text behind the marker is tested before certainty, because such a line has to be split in
    // two. The --fix option is named only for a certain guess, the same condition under which
    // fixFile replaces a line.
    if (!guess.textAfter.empty())
        note.advice = QStringLiteral("поставьте %1 одного в строке, а текст — на следующей строке")
                          .arg(shown);
    else if (guess.certain)
        note.advice = QStringLiteral("маркер — ровно три знака %1 одни в строке (kelto-check "
                                     "--fix исправит это сам)")
                          .arg(shown);
    else
        note.advice = QStringLiteral("маркер — ровно три знака %1 одни в строке").arg(shown);
    return note;
}

} // namespace

// Notes come out grouped by kind, not by line: near-markers, lost questions, merged questions,
// misplaced markers, then the count. When the program reads no question, only the near-marker
// notes are returned.
std::vector<Note> intentNotes(const platform::StringList& lines, const quiz::ParseTrace& trace,
                              std::optional<int> count) {
    std::vector<Note> notes;
    const int n = lines.count();
    // The lines the program reads as questions: up to its key marker, or all when it found none.
    const int end = trace.keyMarker >= 0 ? trace.keyMarker - 1 : n - 1;
    const Scan scan = scanLines(lines, end);
    for (size_t g = 0; g < scan.guesses.size() && int(g) < kMaxNearMarkers; ++g)
        notes.push_back(nearMarkerNote(scan.guesses[g].first, scan.guesses[g].second));

    // The program's questions and the lines they span.
    int read = 0;
    if (count) {
        read = *count;
    } else {
        // Without a count from the caller, the questions are the leading blocks that have an
        // answers marker: markers at 5, 12 and -1 give two.
        while (size_t(read) < trace.blocks.size() && trace.blocks[size_t(read)].answersMarker >= 0)
            ++read;
    }
    // Every span below indexes trace.blocks, so a larger count is cut to what the trace holds.
    read = std::min<int>(read, int(trace.blocks.size()));
    // Past this point spans is never empty, which spans.front() relies on.
    if (read == 0)
        return notes;
    std::vector<Span> spans;
    for (int q = 1; q <= read; ++q) {
        Span span;
        span.first = trace.blocks[size_t(q - 1)].marker;
        const int next = size_t(q) < trace.blocks.size() ? trace.blocks[size_t(q)].marker : -1;
        // A question runs up to the next block's marker, even if that block is not counted as
        // read, else to the key marker, else to the end of the file. Markers at 1 and 8 with the
        // key marker at 15 give 1..7 and 8..14.
        span.last = (next >= 0 ? next : (trace.keyMarker >= 0 ? trace.keyMarker : n)) - 1;
        spans.push_back(span);
    }
    // Lines that explain a merge; a marker taken as text there is not told twice.
    QSet<int> explained;

    // Finds the earliest near-marker or misplaced real marker after from and up to to, or -1. The
    // lower bound is excluded because it is the question's own marker. The earliest is chosen
    // since that is where the reading first departed from what was meant.
    const auto culpritIn = [&](int from, int to) {
        int best = -1;
        for (const auto& [line, guess] : scan.guesses)
            if (line > from && line <= to && (best < 0 || line < best))
                best = line;
        for (const quiz::ParseTrace::Block& block : trace.blocks)
            for (const std::vector<int>* kept : {&block.markersInText, &block.markersInAnswers})
                for (const int line : *kept)
                    if (line > from && line <= to && (best < 0 || line < best))
                        best = line;
        return best;
    };

    // Indexed like spans. Starts at 1 and 7 inside a first span of 1..12 give members[0] = {1, 2},
    // a merge.
    std::vector<std::vector<int>> members(spans.size()); // the author's numbers, 1-based
    for (size_t j = 0; j < scan.starts.size(); ++j) {
        const int start = scan.starts[j];
        const int author = int(j) + 1;
        // Each span ends right before the next one's marker, so a start found in none lies either
        // before the first span or after the last; the two branches below tell these apart.
        const auto in = std::find_if(spans.begin(), spans.end(), [&](const Span& s) {
            return start >= s.first && start <= s.last;
        });
        if (in != spans.end()) {
            members[size_t(in - spans.begin())].push_back(author);
            continue;
        }
        Note note;
        note.line = start + 1;
        note.code = QStringLiteral("question-lost");
        note.changesTest = true;
        if (start < spans.front().first) {
            note.text = QStringLiteral("Вопрос %1 пропал: его строки стоят до первого "
                                       "распознанного \\в\\ (строка %2), а такие строки "
                                       "программа пропускает; ученик его не увидит, а ответ на "
                                       "вопрос %3 будет проверяться по %4-й цифре ключа.")
                            .arg(author)
                            .arg(spans.front().first + 1)
                            .arg(author + 1)
                            .arg(author);
            note.advice = QStringLiteral("исправьте маркер \\в\\ в строке %1").arg(start + 1);
        } else {
            note.text = QStringLiteral("Вопрос %1 пропал: программа не нашла его строки \\о\\ с "
                                       "ответами до \\к\\; ученик его не увидит.")
                            .arg(author);
            note.advice =
                QStringLiteral("проверьте маркеры \\о\\ и \\к\\ после строки %1").arg(start + 1);
        }
        notes.push_back(note);
    }
    for (size_t q = 0; q < spans.size(); ++q) {
        if (members[q].size() < 2)
            continue;
        const quiz::ParseTrace::Block& block = trace.blocks[q];
        const int culprit = culpritIn(spans[q].first, spans[q].last);
        Note note;
        note.code = QStringLiteral("questions-merged");
        note.changesTest = true;
        // Without a suspicious line the note points at the merged question's own marker.
        note.line = culprit >= 0 ? culprit + 1 : spans[q].first + 1;
        const QString place =
            culprit >= 0 ? placeOf(culprit, int(q) + 1, block, lines.get(culprit))
                         : QStringLiteral("ученик увидит их как один вопрос %1").arg(q + 1);
        if (culprit >= 0)
            explained.insert(culprit);
        note.text = QStringLiteral("Вопросы %1 слились в один: %2, а ответ на него будет "
                                   "проверяться по %3-й цифре ключа.")
                        .arg(numbers(members[q]), place)
                        .arg(q + 1);
        // Shifting matters only if a question follows: when the author's 1 and 2 merge, the
        // author's 3 becomes the program's 2 and meets the second digit.
        if (q + 1 < spans.size())
            note.text += QStringLiteral(" Следующие вопросы сдвинулись: каждый будет проверяться "
                                        "по цифре ключа, написанной для другого.");
        if (culprit < 0)
            note.advice = QStringLiteral("проверьте маркеры вопроса %1").arg(q + 1);
        else if (isMarkerLine(lines.get(culprit)))
            note.advice = markerAdvice(lines, culprit,
                                       block.answersMarker < 0 || culprit < block.answersMarker);
        else
            note.advice = QStringLiteral("исправьте строку %1").arg(culprit + 1);
        notes.push_back(note);
    }
    // Real markers that the steps took as text or answers.
    for (size_t q = 0; q < spans.size(); ++q) {
        // Inside merged questions they are what the merge note explains.
        if (members[q].size() >= 2)
            continue;
        const quiz::ParseTrace::Block& block = trace.blocks[q];
        // Reports one real marker that the parse kept as content. inText selects both the note's
        // code and the advice, and must match the list the line came from.
        const auto told = [&](int line, bool inText) {
            if (explained.contains(line))
                return;
            const std::string_view text = lines.get(line);
            Note note;
            note.line = line + 1;
            note.changesTest = true;
            note.code =
                inText ? QStringLiteral("marker-in-text") : QStringLiteral("marker-in-answers");
            note.text = QStringLiteral("Маркер %1 стоит не на своём месте: %2.")
                            .arg(shownMarker(text), placeOf(line, int(q) + 1, block, text));
            note.advice = markerAdvice(lines, line, inText);
            notes.push_back(note);
        };
        for (const int line : block.markersInText)
            told(line, true);
        for (const int line : block.markersInAnswers)
            told(line, false);
    }
    // The counts can differ either way: lost or merged questions leave more starts than spans,
    // while a guessed key marker ends the scan early and can leave fewer. The reported number of
    // starts stops at kMaxStarts.
    if (scan.starts.size() != spans.size()) {
        Note note;
        note.code = QStringLiteral("question-count");
        note.changesTest = true;
        note.text = QStringLiteral("Строк \\в\\ (вместе с похожими на них) в файле %1, а "
                                   "программа прочтёт %2.")
                        .arg(scan.starts.size())
                        .arg(plural(int(spans.size()), "вопрос", "вопроса", "вопросов"));
        note.advice = QStringLiteral("исправьте строки, названные в этом отчёте");
        notes.push_back(note);
    }
    return notes;
}

} // namespace check
