/*
 * Finds what would go wrong when a test is shown and words each finding as a Note with a code and
 * advice. questionNotes walks the questions, checking key digit, answer lines and picture;
 * keyLengthNotes looks at what follows the part of the key in use. Picture loads go through one
 * memory for the whole process, keyed by folder and name and shared by threads. The set of folders
 * told about default.bmp and the flag beside it have no lock, so changes to them must not overlap
 * other use.
 */
#include "check/Warnings.h"

#include "check/Explain.h"
#include "check/MarkerGuess.h"
#include "graphics/Picture.h"
#include "platform/Cp1251.h"
#include "platform/DirectorySearch.h"
#include "platform/Errors.h"
#include "quiz/StartTest.h"

#include <QFile>
#include <QSet>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace check {

// An error decides alone; without one, a single note that counts as an error is enough to fail.
// Plain remarks and an empty list leave the report clean.
bool cleanReport(const std::optional<QString>& error, const std::vector<Note>& notes) {
    if (error)
        return false;
    for (const Note& note : notes)
        if (note.isError())
            return false;
    return true;
}

namespace {

// How a picture name fares in a folder: nothing when it loads, else the failure.
struct PictureOutcome {
    // True by default, so that loadOutcome can return an empty {} for success; message is then
    // empty.
    bool loads = true;
    bool formatError = false; // the program falls back to default.bmp quietly
    QString message;
};

// A picture name of a folder: how it loads, found once, and the note about it, made once.
struct KnownPicture {
    std::once_flag loaded;
    std::atomic<bool> outcomeReady{false}; // asked for every question: cheaper than call_once
    // Written once, inside call_once, and read only after outcomeReady is seen or call_once has
    // returned; that is why it needs no lock.
    PictureOutcome outcome;
    std::once_flag noted;
    // Holds the text without "Вопрос N", which pictureNote adds to a copy. It stays empty for a
    // picture that loads.
    std::optional<Note> note;
};

// A checker run looks at the same few pictures again and again (every question without a
// picture names default.bmp): each name is loaded once per folder, by whichever thread asks
// first; the others wait for that load.
struct PictureMemory {
    std::mutex lock; // guards known
    // The key is the folder as the caller spells it plus the bytes of the name, so two spellings
    // of one folder are loaded separately. Entries keep their addresses while the map grows, which
    // the pointers remembered by threads rely on.
    std::map<std::pair<QString, std::string>, std::unique_ptr<KnownPicture>> known;
    // Moves on whenever known is cleared, so that each thread drops its own look-ups too.
    std::atomic<unsigned> generation{0};
    // The metafile client keeps its helper process for the whole program: one metafile at a time.
    std::mutex metafileLoads;
};

PictureMemory& pictureMemory() {
    // A local static is built at the first call, and the language makes that first call safe when
    // several threads arrive together.
    static PictureMemory memory;
    return memory;
}

// The entry of a picture name; the same for every thread. Each thread remembers the entries it
// has found, so that the look-up of every question takes no lock.
KnownPicture& knownPicture(const std::string& picture, const QString& testDir) {
    PictureMemory& memory = pictureMemory();
    thread_local struct {
        // Differs from the starting generation 0, so a thread's first call always takes the branch
        // that sets the folder and the number.
        unsigned generation = ~0u;
        QString folder;
        std::unordered_map<std::string, KnownPicture*> names;
    } found;
    const unsigned generation = memory.generation.load(std::memory_order_acquire);
    // Each thread remembers one folder at a time. The generation test matters most: after
    // forgetPictureOutcomes the remembered pointers lead to destroyed entries, and they must be
    // dropped before find() can return one.
    if (found.generation != generation || found.folder != testDir) {
        found.names.clear();
        found.folder = testDir;
        found.generation = generation;
    }
    if (const auto it = found.names.find(picture); it != found.names.end())
        return *it->second;
    KnownPicture* known = nullptr;
    {
        const std::lock_guard<std::mutex> hold(memory.lock);
        // The subscript makes an empty slot for a new name, which is filled at once. The lock
        // covers just this look-up and never a load, so a slow picture does not hold up threads
        // that ask for others.
        std::unique_ptr<KnownPicture>& entry = memory.known[{testDir, picture}];
        if (!entry)
            entry = std::make_unique<KnownPicture>();
        known = entry.get();
    }
    found.names.emplace(picture, known);
    return *known;
}

// A name whose extension is .wmf or .emf in any case, as the loader chooses the format.
bool namesMetafile(const std::string& picture) {
    // The length test protects the index below it. In "a.wmf" the dot is at 5 - 4 = 1 and the
    // extension is the last three bytes.
    if (picture.size() < 4 || picture[picture.size() - 4] != '.')
        return false;
    std::string extension = picture.substr(picture.size() - 3);
    // Only A to Z are lowered, by hand, so the result does not depend on the locale and the bytes
    // of Russian letters stay as they are.
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return extension == "wmf" || extension == "emf";
}

PictureOutcome loadOutcome(const std::string& picture, const QString& testDir) {
    // Created without locking, so other formats load in parallel. A metafile takes the lock next
    // and holds it until the function returns, also when the load throws.
    std::unique_lock<std::mutex> oneMetafile(pictureMemory().metafileLoads, std::defer_lock);
    if (namesMetafile(picture))
        oneMetafile.lock();
    try {
        platform::loadPicture(picture, platform::kPictureSize, testDir);
    } catch (const platform::EInvalidGraphic& e) {
        // The second value, formatError, means a quiet fallback to default.bmp. The last handler
        // leaves it false, and pictureNote then announces an error box.
        return {false, true, e.message()};
    } catch (const platform::EInOutError& e) {
        // Not a regular file (a pipe, a device): the question window falls back quietly too.
        return {false, true, e.message()};
    } catch (const platform::Exception& e) {
        return {false, false, e.message()};
    }
    return {};
}

QSet<QString>& defaultPictureFolders() {
    // Holds folders under the name given as testDir; tellDefaultPictureOnce adds to it and
    // forgetPictureOutcomes empties it.
    static QSet<QString> told;
    return told;
}

// A picture that is there but that the program may not read (no read right): the advice is
// then not to put it in the folder.
bool existsUnreadable(const std::string& picture, const QString& testDir) {
    const std::string path = QFile::encodeName(testDir).toStdString() + '/' + picture;
    struct stat info {};
    // stat needs no read right on the file itself, so it tells a file that is there from a missing
    // one. Only a regular file that refuses reading gives true; a missing file gives false and so
    // gets the advice to supply it.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), R_OK) != 0;
}

bool isBlankByte(char c) {
    // 0xA0 is the no-break space of Windows-1251, which looks like an ordinary space in an editor.
    return c == ' ' || c == '\t' || c == '\xA0';
}

// An empty line counts as blank too, since the loop then finds nothing against it.
bool isBlankLine(std::string_view line) {
    for (const char c : line)
        if (!isBlankByte(c))
            return false;
    return true;
}

QString lineRange(int first, int last) {
    // Takes line numbers as shown to the author, counted from 1: 5 and 5 give "строка 5", 5 and 7
    // give "строки 5–7".
    return first == last ? QStringLiteral("строка %1").arg(first)
                         : QStringLiteral("строки %1–%2").arg(first).arg(last);
}

QString quoted(std::string_view line) {
    // The cut is made on the bytes, before conversion; Windows-1251 has one byte per character, so
    // no letter is split. A line of exactly 60 bytes gets no ellipsis.
    QString text = platform::fromCp1251(line.substr(0, 60));
    if (line.size() > 60)
        text += QStringLiteral("…");
    return QStringLiteral("«%1»").arg(text);
}

const PictureOutcome& outcomeOf(KnownPicture& known, const std::string& picture,
                                const QString& testDir) {
    // The acquire here pairs with the release store below: a thread that sees true also sees the
    // finished outcome. Otherwise call_once lets one thread load while the others wait. If the
    // load throws something loadOutcome does not catch, the flag stays unused and the next caller
    // tries again.
    if (!known.outcomeReady.load(std::memory_order_acquire))
        std::call_once(known.loaded, [&] {
            known.outcome = loadOutcome(picture, testDir);
            known.outcomeReady.store(true, std::memory_order_release);
        });
    return known.outcome;
}

const PictureOutcome& pictureOutcome(const std::string& picture, const QString& testDir) {
    return outcomeOf(knownPicture(picture, testDir), picture, testDir);
}

} // namespace

std::optional<QString> pictureFailure(const std::string& picture, const QString& testDir,
                                      bool* quiet) {
    // quiet, when given, is written in both cases and is false for a picture that loads.
    const PictureOutcome& outcome = pictureOutcome(picture, testDir);
    if (quiet)
        *quiet = outcome.formatError;
    if (outcome.loads)
        return std::nullopt;
    return outcome.message;
}

// Call it only while no other thread is using a picture's entry: clearing the map destroys the
// entries, and knownPicture hands them out as plain references.
void forgetPictureOutcomes() {
    PictureMemory& memory = pictureMemory();
    {
        const std::lock_guard<std::mutex> hold(memory.lock);
        memory.known.clear();
    }
    // Moves on after the clearing, not before: otherwise a thread could take an old entry under
    // the new number and keep its pointer once the entry is gone.
    memory.generation.fetch_add(1, std::memory_order_release);
    // With the outcomes gone, a missing default.bmp may be told again for the same folder.
    defaultPictureFolders().clear();
}

namespace {
bool g_defaultLeftToFolder = false;
} // namespace

void leaveDefaultPictureToFolder(bool leftToFolder) {
    // While this is true, questionNotes leaves out its note on default.bmp. It is a plain bool, so
    // set it before threads start checking questions.
    g_defaultLeftToFolder = leftToFolder;
}

// Asking also marks the folder: the first call for it gives true, later ones false. Use
// defaultPictureTold to look without marking.
bool tellDefaultPictureOnce(const QString& testDir) {
    if (defaultPictureFolders().contains(testDir))
        return false;
    defaultPictureFolders().insert(testDir);
    return true;
}

bool defaultPictureTold(const QString& testDir) {
    return defaultPictureFolders().contains(testDir);
}

std::optional<QString> mixedScriptLetter(std::string_view name) {
    int latin = 0, russian = 0;
    char firstLatin = 0, firstRussian = 0;
    for (const char c : name) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z')) {
            // The old value of the counter is tested, so the letter is stored only at the first
            // hit.
            if (!latin++)
                firstLatin = c;
        } else if (b >= 0xC0 || b == 0xA8 || b == 0xB8) {
            if (!russian++)
                firstRussian = c;
        }
    }
    if (latin == 0 || russian == 0)
        return std::nullopt;
    // The rarer alphabet is taken as the slip, and the first letter of it is named. With a Russian
    // "с" in "сat.bmp" there are five Latin letters and one Russian, so «с» is reported as
    // Russian. Equal counts also name the Russian letter.
    const bool russianFew = russian <= latin;
    const char letter = russianFew ? firstRussian : firstLatin;
    return QStringLiteral("в имени рисунка %1 буква «%2» %3, а остальные — %4")
        .arg(platform::fromCp1251(name), platform::fromCp1251(std::string_view(&letter, 1)),
             russianFew ? QStringLiteral("русская") : QStringLiteral("латинская"),
             russianFew ? QStringLiteral("латинские") : QStringLiteral("русские"));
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

// Gives the text alone; answersNote adds the line, the code and advice that depends on what the
// lines hold.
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

// The first caller for a picture words the note, later ones copy it. The line is left for the
// caller to set, because it differs from question to question.
std::optional<Note> pictureNote(int question, const std::string& picture, const QString& testDir) {
    KnownPicture& known = knownPicture(picture, testDir);
    const PictureOutcome& outcome = outcomeOf(known, picture, testDir);
    if (outcome.loads)
        return std::nullopt;
    // The note's text after "Вопрос N" is the same for every question that names this picture.
    std::call_once(known.noted, [&] {
        const QString name = platform::fromCp1251(picture);
        Note note;
        const bool blankEnds =
            !picture.empty() && (isBlankByte(picture.front()) || isBlankByte(picture.back()));
        if (!outcome.formatError) {
            note.text = QStringLiteral(": рисунок %1 не загружается (%2); при показе вопроса "
                                       "будет сообщение об ошибке, а вместо рисунка — "
                                       "default.bmp.")
                            .arg(name, outcome.message);
            note.errorBox = true;
            // Both cases end in the same error box; only the remedy differs, a right to read or a
            // file to supply.
            if (existsUnreadable(picture, testDir)) {
                note.code = QStringLiteral("picture-unreadable");
                note.advice = QStringLiteral("файл %1 в папке есть, но его нельзя прочесть: "
                                             "дайте право на чтение (chmod a+r)")
                                  .arg(name);
            } else {
                note.code = QStringLiteral("picture-missing");
                note.advice =
                    QStringLiteral("положите файл %1 в папку теста или исправьте имя").arg(name);
            }
        } else {
            note.text = QStringLiteral(": рисунок %1 не загружается (%2); вместо него будет "
                                       "показан default.bmp.")
                            .arg(name, outcome.message);
            note.code = QStringLiteral("picture-format");
            note.advice = QStringLiteral("годятся рисунки .bmp, .ico, .wmf и .emf");
            // The quiet fallback itself needs default.bmp.
            const PictureOutcome& fallback =
                pictureOutcome(std::string(quiz::kDefaultPicture), testDir);
            // Asking for default.bmp inside this call_once cannot wait for itself: loading is
            // guarded by the other flag, loaded, and picture's own load was finished before this
            // block.
            if (!fallback.loads) {
                note.text += QStringLiteral(" Но и default.bmp не загружается (%1): при показе "
                                            "вопроса будет сообщение об ошибке.")
                                 .arg(fallback.message);
                note.errorBox = true;
                note.advice += QStringLiteral("; положите в папку рисунок default.bmp");
            }
        }
        // Advice by cause: a blank at an end of the name, letters of two alphabets.
        if (blankEnds) {
            // A typing slip: the author's picture is there, the learner gets default.bmp.
            note.changesTest = true;
            // Replaces the code and advice chosen above but keeps text and errorBox, since the
            // cause does not alter what the program will show. A blank end is tested first, so it
            // wins over mixed alphabets.
            note.code = QStringLiteral("picture-name-blank");
            note.advice = QStringLiteral("в имени рисунка лишний пробел или табуляция в начале "
                                         "или в конце строки: уберите их");
        } else if (const auto mixed = mixedScriptLetter(picture)) {
            note.code = QStringLiteral("picture-mixed-script");
            note.advice = *mixed + QStringLiteral(": наберите имя в одной раскладке");
        }
        known.note = note;
    });
    // A copy, because the stored note is shared by threads and must stay free of a question
    // number. For question 7 the text then starts "Вопрос 7: рисунок".
    Note note = *known.note;
    note.text.prepend(QStringLiteral("Вопрос ") + QString::number(question));
    return note;
}

namespace {

// The note about question q's answer lines, with advice by what the lines hold.
std::optional<Note> answersNote(int q, const quiz::kltRec& record,
                                const quiz::ParseTrace::Block& block,
                                const platform::StringList& lines) {
    const int answers = record.Answers.count();
    const int first = block.answersMarker + 1; // 0-based line of answer 1
    const auto lineOf = [&](int k) { return first + k; };
    int blankAmongShown = -1;
    // Looks at four answers at most, the ones a learner sees, and keeps the first blank.
    for (int k = 0; k < std::min(answers, 4); ++k)
        if (isBlankLine(record.Answers.get(k)) && blankAmongShown < 0)
            blankAmongShown = k;
    int markerLike = -1;
    for (int k = 0; k < answers && markerLike < 0; ++k) {
        const std::string_view text = record.Answers.get(k);
        // The following line is taken from the whole file, because the last answer's successor
        // lies outside the record; past the end of the file an empty view stands in.
        const std::string_view next =
            lineOf(k) + 1 < lines.count() ? lines.get(lineOf(k) + 1) : std::string_view();
        if (isMarkerLine(text) || guessMarker(text, next))
            markerLike = k;
    }
    const std::optional<QString> text = answersWarning(q, answers);
    // No text means exactly four lines, so a blank among them is the one thing left to report.
    if (!text) {
        if (blankAmongShown < 0)
            return std::nullopt;
        Note note{QStringLiteral("Вопрос %1: %2-й вариант ответа пустой.")
                      .arg(q)
                      .arg(blankAmongShown + 1),
                  lineOf(blankAmongShown) + 1,
                  false,
                  QStringLiteral("ученик увидит пустой вариант; напишите в этой строке ответ"),
                  {},
                  false};
        note.code = QStringLiteral("answer-blank");
        note.changesTest = true;
        return note;
    }
    Note note{*text, block.answersMarker + 1, answers < 4, {}, {}, false};
    if (answers < 4) {
        note.code = QStringLiteral("answers-few");
        note.advice = QStringLiteral("допишите ответы под \\о\\: их должно быть четыре, "
                                     "по одному в строке");
        return note;
    }
    note.code = QStringLiteral("answers-many");
    // From here on there are at least five answers, so get(4) below is valid. The mark is a first
    // assumption, taken back in the branches where the four shown answers are the ones intended.
    note.changesTest = true;
    // A marker that was not recognised is looked at first, since it explains why later lines,
    // blank ones included, landed among the answers.
    if (markerLike >= 0) {
        note.advice = QStringLiteral("строка %1 %2 — это маркер, который программа не узнала "
                                     "(см. выше): следующие строки попали в ответы")
                          .arg(lineOf(markerLike) + 1)
                          .arg(quoted(record.Answers.get(markerLike)));
    } else if (blankAmongShown >= 0) {
        // With "да", "", "нет", "может", "не знаю" the blank becomes variant 2 and "не знаю", the
        // fifth, is the one pushed out of sight.
        note.advice = QStringLiteral("строка %1 пустая, она стала %2-м вариантом, а вариант %3 "
                                     "ученик не увидит; уберите пустые строки между ответами")
                          .arg(lineOf(blankAmongShown) + 1)
                          .arg(blankAmongShown + 1)
                          .arg(quoted(record.Answers.get(4)));
    } else {
        bool extraBlank = true;
        for (int k = 4; k < answers; ++k)
            extraBlank = extraBlank && isBlankLine(record.Answers.get(k));
        if (extraBlank) {
            // Blank lines after the fourth answer show nowhere.
            note.changesTest = false;
            note.advice = QStringLiteral("уберите пустые строки после четвёртого ответа "
                                         "(%1); ученик их не видит")
                              .arg(lineRange(lineOf(4) + 1, lineOf(answers - 1) + 1));
        } else {
            // The author may have meant them as a remark; the four shown are as written.
            note.changesTest = false;
            note.advice = QStringLiteral("ответов может быть только четыре: ученик не увидит "
                                         "%1 (с %2)")
                              .arg(lineRange(lineOf(4) + 1, lineOf(answers - 1) + 1),
                                   quoted(record.Answers.get(4)));
        }
    }
    return note;
}

} // namespace

// Returns one note at most. count must not be negative, as it is converted to size_t for the
// comparison and the cut.
std::vector<Note> keyLengthNotes(int count, const std::string& keyLine, int line) {
    std::vector<Note> notes;
    if (keyLine.size() <= size_t(count))
        return notes;
    std::string_view extra = std::string_view(keyLine).substr(size_t(count));
    // Blanks at the end of the key line are harmless, so they are removed before deciding whether
    // anything is left over.
    while (!extra.empty() && isBlankByte(extra.back()))
        extra.remove_suffix(1);
    if (extra.empty())
        return notes;
    Note note;
    note.line = line;
    // The first surplus character decides: "12341" for 3 questions leaves "41" and is a key that
    // is too long, while "123 4" leaves " 4" and counts as text after the key.
    if (extra.front() >= '0' && extra.front() <= '9') {
        // Starts behind the part already in use, so the number shown covers the whole key: for
        // "12341" and 3 questions it ends at 5.
        size_t digits = size_t(count);
        while (digits < keyLine.size() && keyLine[digits] >= '0' && keyLine[digits] <= '9')
            ++digits;
        note.text = QStringLiteral("Ключ длиннее числа вопросов: %1 на %2 — программа прочтёт "
                                   "только %3.")
                        .arg(plural(int(digits), "цифра", "цифры", "цифр"),
                             plural(count, "вопрос", "вопроса", "вопросов"),
                             count == 1 ? QStringLiteral("первую")
                                        : QStringLiteral("первые %1").arg(count));
        note.code = QStringLiteral("key-too-long");
        note.changesTest = true;
        note.advice = QStringLiteral("если вопросов больше, их маркеры не распознаны (см. "
                                     "выше); иначе уберите лишние цифры");
    } else {
        note.text =
            QStringLiteral("После ключа стоит %1: программа это не читает.").arg(quoted(extra));
        note.code = QStringLiteral("key-extra-text");
        note.advice = QStringLiteral("оставьте в строке ключа одни цифры");
    }
    notes.push_back(note);
    return notes;
}

// Notes come question by question, key before answers before picture; the common note on
// default.bmp is last. They are therefore not sorted by line, which readableReport does later.
std::vector<Note> questionNotes(const quiz::QuestionStore& store, int count,
                                const std::string& keyLine, const QString& testDir,
                                const quiz::ParseTrace& trace, const platform::StringList& lines,
                                std::optional<OncePerFolder>* oncePerFolder) {
    std::vector<Note> notes;
    std::vector<int> withoutPicture; // questions that show default.bmp, which does not load
    for (int q = 1; q <= count; ++q) {
        // The store is indexed from 1, the blocks of the trace from 0, hence q here and q - 1
        // below.
        const quiz::kltRec& record = store[size_t(q)];
        const quiz::ParseTrace::Block block = size_t(q) <= trace.blocks.size()
                                                  ? trace.blocks[size_t(q - 1)]
                                                  : quiz::ParseTrace::Block{};
        // Character q of the key line is the key of question q; a test that starts has a digit
        // there.
        const int digit = quiz::keyDigit(keyLine, q);
        if (const auto text = keyWarning(q, digit)) {
            Note note{*text,
                      trace.keyLine + 1,
                      false,
                      QStringLiteral("на месте %1 в ключе напишите номер правильного "
                                     "ответа, от 1 до 4")
                          .arg(q),
                      {},
                      false};
            note.code = QStringLiteral("key-digit-range");
            note.changesTest = true;
            notes.push_back(note);
        }
        if (auto note = answersNote(q, record, block, lines))
            notes.push_back(*note);
        // A question that names no picture is only collected here, so that a missing default.bmp
        // gives one note and not one per question. A question that names default.bmp itself goes
        // on to pictureNote.
        if (block.pictureName < 0 && record.Picture == quiz::kDefaultPicture) {
            if (!pictureOutcome(record.Picture, testDir).loads)
                withoutPicture.push_back(q);
        } else if (auto note = pictureNote(q, record.Picture, testDir)) {
            // Points at the line with the picture's name or, if there is none, at the question's
            // marker; 1 is added because the trace counts from 0.
            note->line = block.pictureName >= 0 ? block.pictureName + 1 : block.marker + 1;
            notes.push_back(*note);
        } else if (const auto mixed = mixedScriptLetter(record.Picture)) {
            // It loads: the file on disk is named the same way, so nothing shows wrong.
            Note mixedNote{QStringLiteral("Вопрос %1: %2.").arg(q).arg(*mixed),
                           block.pictureName + 1,
                           false,
                           QStringLiteral("рисунок найдётся, пока файл назван так же; лучше "
                                          "наберите имя в одной раскладке"),
                           QStringLiteral("picture-mixed-script"),
                           false};
            notes.push_back(mixedNote);
        }
    }
    if (!withoutPicture.empty() && !g_defaultLeftToFolder) {
        // default.bmp is the folder's: its absence is told once, later files point back.
        QStringList numbers;
        for (const int q : withoutPicture)
            numbers << QString::number(q);
        const QString which = withoutPicture.size() == 1
                                  ? QStringLiteral("Вопрос %1 без своего рисунка").arg(numbers[0])
                                  : QStringLiteral("Вопросы %1 без своего рисунка")
                                        .arg(numbers.join(QStringLiteral(", ")));
        Note note;
        note.errorBox = true;
        note.code = QStringLiteral("default-picture-missing");
        // withoutPicture was filled in rising order, so its first entry is the earliest such
        // question and the note points at that question's marker.
        note.line =
            trace.blocks.empty() ? 0 : trace.blocks[size_t(withoutPicture[0] - 1)].marker + 1;
        // In full here; a report that comes later in the output than another one that said it
        // only points back.
        note.text =
            QStringLiteral("%1: рисунок default.bmp не загружается (%2); при показе "
                           "вопроса будет сообщение об ошибке.")
                .arg(which, pictureOutcome(std::string(quiz::kDefaultPicture), testDir).message);
        note.advice = QStringLiteral("положите в папку рисунок default.bmp: его показывают "
                                     "все вопросы без своего рисунка");
        // Filled only when this note is made; otherwise the caller's value is untouched. It
        // carries the full wording and the short one, such as "Вопрос 4 без своего рисунка:
        // default.bmp нет (см. выше).", so the caller can choose once the order of output is
        // known.
        if (oncePerFolder)
            *oncePerFolder =
                OncePerFolder{testDir, note.text, note.advice,
                              QStringLiteral("%1: default.bmp нет (см. выше).").arg(which)};
        notes.push_back(note);
    }
    return notes;
}

} // namespace check
