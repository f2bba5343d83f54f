/*
 * Builds a repeatable class journal on disk and returns the same attempts as plain values.
 * writeTestFile makes a test file and a Test with the hash of its bytes; writeClassJournal feeds
 * those to makeAttempt, changes some answers with forceAnswer and writes the attempts with
 * writeAll. Only then does it append the odd lines, which are not in the returned ClassJournal, so
 * that a test can set a reader's result against it.
 */
#pragma once
// A class's journal as a lesson leaves it: two classes on six computers, three tests written as
// teachers write them (Windows-1251, CR LF) with the journal's SHA-256 of their bytes, attempts
// over the last weeks and three running now, one abandoned, and what a lab's folder also holds:
// a line torn by a power cut, repeats, a record of a later version, a file of notes. The window
// tests, the desktop test and the screenshots share it.

#include "platform/Cp1251.h"
#include "tests/results/SampleJournal.h"

#include <QCryptographicHash>

namespace sample {

// attempts holds 3 lessons x 3 tests x 6 pupils = 54 finished attempts, oldest lesson first, then
// the 4 of today. tests keeps the order in which the code below picks them by index.
struct ClassJournal {
    std::vector<Test> tests;
    std::vector<Attempt> attempts;
};

// Puts title, questions and key into one text, converts it once, and uses the same bytes for the
// file and the hash, so that the two agree. The folder must exist already; a file of that name is
// overwritten.
inline Test writeTestFile(const QString& folder, const QString& file, const QString& title,
                          const std::vector<std::pair<QString, QStringList>>& questions,
                          const QString& key) {
    QStringList lines{title};
    for (const auto& [text, options] : questions)
        lines << QStringLiteral("\\в\\") << text << QStringLiteral("\\о\\") << options;
    lines << QStringLiteral("\\к\\") << key;
    // join puts line ends only between lines, so the last one is added by hand.
    const QByteArray bytes = QByteArray::fromStdString(
        platform::toCp1251(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    QFile out(QDir(folder).filePath(file));
    if (!out.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(out.fileName()));
    out.write(bytes);
    return {
        title, file,
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()),
        key};
}

// Writes the tests into testsFolder and the journal into journalFolder; now is the lesson's
// moment (seconds since the epoch, UTC).
inline ClassJournal writeClassJournal(const QString& journalFolder, const QString& testsFolder,
                                      std::int64_t now) {
    ClassJournal j;
    // Digit n of the key is the right option of question n, counted from 1: "12312" makes option 3
    // right for question 3.
    j.tests.push_back(writeTestFile(testsFolder, QStringLiteral("reki.klt"),
                                    QStringLiteral("Реки и озёра России"),
                                    {{QStringLiteral("Самая длинная река России?"),
                                      {QStringLiteral("Лена"), QStringLiteral("Обь"),
                                       QStringLiteral("Волга"), QStringLiteral("Енисей")}},
                                     {QStringLiteral("Какое озеро самое глубокое в мире?"),
                                      {QStringLiteral("Ладожское"), QStringLiteral("Байкал"),
                                       QStringLiteral("Онежское"), QStringLiteral("Ильмень")}},
                                     {QStringLiteral("В какое море впадает Волга?"),
                                      {QStringLiteral("Чёрное"), QStringLiteral("Азовское"),
                                       QStringLiteral("Каспийское"), QStringLiteral("Балтийское")}},
                                     {QStringLiteral("На какой реке стоит Новосибирск?"),
                                      {QStringLiteral("Обь"), QStringLiteral("Иртыш"),
                                       QStringLiteral("Томь"), QStringLiteral("Енисей")}},
                                     {QStringLiteral("Какая река течёт через Москву?"),
                                      {QStringLiteral("Ока"), QStringLiteral("Москва"),
                                       QStringLiteral("Кама"), QStringLiteral("Дон")}}},
                                    QStringLiteral("12312")));
    // The key of question 4 is wrong on purpose: the class's best choose option 1.
    j.tests.push_back(writeTestFile(
        testsFolder, QStringLiteral("drobi.klt"), QStringLiteral("Дроби"),
        {{QStringLiteral("1/2 + 1/4 = ?"),
          {QStringLiteral("3/4"), QStringLiteral("2/6"), QStringLiteral("1/8"),
           QStringLiteral("1")}},
         {QStringLiteral("Что больше: 2/3 или 3/5?"),
          {QStringLiteral("3/5"), QStringLiteral("2/3"), QStringLiteral("равны"),
           QStringLiteral("нельзя сравнить")}},
         {QStringLiteral("0,5 — это"),
          {QStringLiteral("1/5"), QStringLiteral("5/1"), QStringLiteral("1/2"),
           QStringLiteral("2/1")}},
         {QStringLiteral("3/4 от 8 = ?"),
          {QStringLiteral("6"), QStringLiteral("4"), QStringLiteral("2"), QStringLiteral("8")}}},
        QStringLiteral("1233")));
    j.tests.push_back(writeTestFile(testsFolder, QStringLiteral("solnce.klt"),
                                    QStringLiteral("Астрономия: Солнце"),
                                    {{QStringLiteral("Солнце — это"),
                                      {QStringLiteral("планета"), QStringLiteral("звезда"),
                                       QStringLiteral("комета"), QStringLiteral("спутник")}},
                                     {QStringLiteral("Свет от Солнца до Земли идёт около"),
                                      {QStringLiteral("8 секунд"), QStringLiteral("8 минут"),
                                       QStringLiteral("8 часов"), QStringLiteral("8 дней")}},
                                     {QStringLiteral("Температура поверхности Солнца"),
                                      {QStringLiteral("600 °C"), QStringLiteral("6000 °C"),
                                       QStringLiteral("60 000 °C"), QStringLiteral("6 млн °C")}}},
                                    QStringLiteral("222")));

    struct Pupil {
        QString name, group, host, user;
        // The chance of a right answer in makeAttempt, raised by 0.02 a lesson. For 0.95 the last
        // lesson gives 0.95 + 0.06 = 1.01, which is cut to 1.
        double ability;
    };
    const std::vector<Pupil> pupils{{QStringLiteral("Иванова Анна"), QStringLiteral("7А"),
                                     QStringLiteral("pc01"), QStringLiteral("ucenik1"), 0.95},
                                    {QStringLiteral("Петров Борис"), QStringLiteral("7А"),
                                     QStringLiteral("pc02"), QStringLiteral("ucenik2"), 0.8},
                                    {QStringLiteral("Сидорова Вера"), QStringLiteral("7А"),
                                     QStringLiteral("pc03"), QStringLiteral("ucenik3"), 0.6},
                                    {QStringLiteral("Кузнецов Глеб"), QStringLiteral("7Б"),
                                     QStringLiteral("pc04"), QStringLiteral("ucenik4"), 0.9},
                                    {QStringLiteral("Смирнова Дарья"), QStringLiteral("7Б"),
                                     QStringLiteral("pc05"), QStringLiteral("ucenik5"), 0.45},
                                    {QStringLiteral("Попов Егор"), QStringLiteral("7Б"),
                                     QStringLiteral("pc06"), QStringLiteral("ucenik6"), 0.7}};
    // A fixed seed gives the same attempts on each run with the same library; only the times move
    // with now. An attempt added in the middle changes the draws of those after it.
    std::mt19937_64 random(2026);
    // Three past lessons, a week apart: every pupil takes every test.
    for (int week = 3; week >= 1; --week)
        for (size_t t = 0; t < j.tests.size(); ++t)
            for (size_t p = 0; p < pupils.size(); ++p) {
                const Pupil& pupil = pupils[p];
                // Tests start 20 minutes apart and pupils 30 seconds apart: week 3, t = 1, p = 2
                // gives now - 1814400 + 1200 + 60. An answer adds at most 44 seconds, so even five
                // questions end well before the pupil's next test.
                const std::int64_t at =
                    now - week * 7 * 86400 + std::int64_t(t) * 1200 + std::int64_t(p) * 30;
                const std::map<int, int> wrong =
                    t == 1 ? std::map<int, int>{{4, 1}} : std::map<int, int>{};
                // The best learners choose the true answer of the mis-keyed question.
                Attempt a = makeAttempt(
                    random, j.tests[t], pupil.host, pupil.user, pupil.name, pupil.group, at, 180,
                    pupil.ability + (4 - week) * 0.02 > 1 ? 1 : pupil.ability + (4 - week) * 0.02,
                    -1, wrong);
                // pupil.ability is the value without the rise, so the same three pupils are
                // changed in each lesson. The key says 3, so option 1 counts as wrong and
                // forceAnswer lowers the finish too: 4 of 4 becomes 3 of 4, 75 percent, grade 4.
                if (t == 1 && pupil.ability >= 0.8)
                    forceAnswer(a, 4, 1);
                j.attempts.push_back(std::move(a));
            }
    // Now: three at work, one of them with a name not asked (the login shows), one finished,
    // and one abandoned 40 minutes ago.
    j.attempts.push_back(makeAttempt(random, j.tests[0], QStringLiteral("pc01"),
                                     QStringLiteral("ucenik1"), pupils[0].name, pupils[0].group,
                                     now - 300, 180, 0.9, 3));
    // No number of answers is given, so all five are answered and a finish follows. That takes at
    // most 5 x 44 + 1 = 221 seconds, so nothing is dated after now.
    j.attempts.push_back(makeAttempt(random, j.tests[0], QStringLiteral("pc02"),
                                     QStringLiteral("ucenik2"), pupils[1].name, pupils[1].group,
                                     now - 420, 180, 0.8));
    j.attempts.push_back(makeAttempt(random, j.tests[0], QStringLiteral("pc07"),
                                     QStringLiteral("gost"), {}, {}, now - 200, 180, 0.7, 2));
    // One answer soon after a start an hour before now, and no finish: only the time since then
    // tells it from those at work.
    j.attempts.push_back(makeAttempt(random, j.tests[2], QStringLiteral("pc03"),
                                     QStringLiteral("ucenik3"), pupils[2].name, pupils[2].group,
                                     now - 3600, 180, 0.6, 1));
    writeAll(journalFolder, j.attempts);
    // What else a lab's folder holds.
    const Attempt& first = j.attempts.front();
    // The line end is kept after the cut, so that the next record starts on a line of its own.
    append(journalFolder, fileNameOf(first), "{\"v\":1,\"type\":\"answer\",\"attem\n");
    append(journalFolder, fileNameOf(first), journal::toJsonLine(first.answers[0]) + '\n');
    // Only the version differs from the line above: a reader has to count it as a newer record and
    // not as one more repeat.
    append(journalFolder, fileNameOf(first),
           QByteArray(journal::toJsonLine(first.answers[0])).replace("\"v\":1", "\"v\":2") + '\n');
    append(journalFolder, QStringLiteral("readme.txt"), "Журнал 7 классов\n");
    return j;
}

} // namespace sample
