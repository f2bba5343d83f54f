#include "forms/PicturesAhead.h"

#include "forms/RunState.h"
#include "forms/main.h"
#include "graphics/MetafileClient.h"
#include "graphics/Picture.h"
#include "platform/SafeFile.h"
#include "platform/StringList.h"
#include "quiz/Parser.h"
#include "quiz/StartTest.h"
#include "quiz/TestState.h"

#include <QCoreApplication>
#include <QEvent>
#include <QListWidget>
#include <QPointer>

#include <exception>

namespace {

// A larger test is not read twice: its own load outweighs any picture.
constexpr std::uint64_t kMaxTestBytesAhead = 1 << 20;

// Long enough for the keys that walk the list to pass without a helper for each entry, short
// beside the time a learner takes from the list to "Продолжить".
constexpr int kSettleMs = 100;

// After the question's paint, long before a learner can answer it.
constexpr int kAfterPaintMs = 50;

// The one picture to be drawn ahead soon.
QTimer& soon() {
    static QPointer<QTimer> timer;
    if (!timer) {
        timer = new QTimer(QCoreApplication::instance()); // goes with the application
        timer->setSingleShot(true);
        timer->setInterval(kAfterPaintMs);
    }
    return *timer;
}

} // namespace

void drawPictureAheadSoon(int p) {
    dropPicturesAhead();
    if (p < 1 || p > quiz::QuestionCount || !QCoreApplication::instance())
        return;
    QTimer& timer = soon();
    QObject::disconnect(&timer, &QTimer::timeout, nullptr, nullptr);
    QObject::connect(&timer, &QTimer::timeout, &timer, [p] {
        // Still on the question before it.
        if (quiz::ReviewMode || quiz::Position != p - 1 || p > quiz::QuestionCount)
            return;
        platform::loadPictureAhead(quiz::Questions[size_t(quiz::Order[size_t(p)])].Picture);
    });
    timer.start();
}

void drawFirstPictureAhead(const std::string& entry) {
    dropPicturesAhead();
    if (!platform::metafileHelperPrepared())
        return;
    try {
        {
            const platform::InputFile file(entry);
            if (file.failure() != platform::InputFile::Failure::None ||
                file.reportedSize() > kMaxTestBytesAhead)
                return;
        }
        platform::StringList lines;
        lines.loadFromNativeFile(entry, QString());
        quiz::QuestionStore store;
        const quiz::ParsedTest test = quiz::parseTest(lines, store);
        quiz::keyByPosition(test.keyLine, test.count); // a key that stops the start draws nothing
        const int first = firstQuestionOfStart(test.count);
        if (first > 0)
            platform::loadPictureAhead(store[size_t(first)].Picture);
    } catch (const std::exception&) {
        // Starting the test meets the same failure and reports it.
    }
}

void dropPicturesAhead() {
    if (QCoreApplication::instance())
        soon().stop();
    platform::dropMetafileAhead();
}

FirstPictureAhead::FirstPictureAhead(TForm1* menu, QObject* parent)
    : QObject(parent)
    , m_menu(menu) {
    m_settled.setSingleShot(true);
    m_settled.setInterval(kSettleMs);
    connect(&m_settled, &QTimer::timeout, this, [this] { draw(); });
    connect(m_menu->ListBox1, &QListWidget::itemSelectionChanged, this,
            [this] { m_settled.start(); });
    m_menu->installEventFilter(this);
    platform::afterMetafileHelperPrepared(this, [this] { m_settled.start(); });
}

FirstPictureAhead::~FirstPictureAhead() {
    dropPicturesAhead();
}

bool FirstPictureAhead::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_menu && event->type() == QEvent::Show) {
        // Back at the menu: what the last test drew ahead is of no use now.
        dropPicturesAhead();
        m_settled.start();
    } else if (watched == m_menu && event->type() == QEvent::Hide) {
        m_settled.stop();
    }
    return QObject::eventFilter(watched, event);
}

void FirstPictureAhead::draw() {
    if (!m_menu->isVisible())
        return;
    try {
        const int index = m_menu->selectedIndex();
        if (index < 0) {
            dropPicturesAhead();
            return;
        }
        drawFirstPictureAhead(std::string(quiz::TopicFiles.get(index)));
    } catch (const std::exception&) {
        dropPicturesAhead();
    }
}
