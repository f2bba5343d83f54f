#include "graphics/MetafileClient.h"

#include "graphics/MetafileHelper.h"
#include "graphics/MetafileProtocol.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

namespace {

namespace protocol = metafile_protocol;
using metafile_helper::Helper;
using metafile_helper::Outcome;

// The helper kept ready, and whether one is to be kept.
struct Spare {
    bool wanted = false;
    Helper helper;
};

Spare& spare() {
    static Spare s;
    return s;
}

// The picture drawn ahead of the question that will show it, and what it was asked for. The
// answer becomes the image as soon as it is whole, long before the question.
struct Ahead {
    QByteArray bytes;
    QByteArray format;
    QSize size;
    std::shared_ptr<QImage> image;
    std::unique_ptr<metafile_helper::PendingAnswer> answer;
};

Ahead& ahead() {
    static Ahead a;
    return a;
}

// Actions to run once a helper is kept ready, each in its context's thread and while that
// context lives.
struct WhenPrepared {
    QPointer<QObject> context;
    std::function<void()> action;
};

std::vector<WhenPrepared>& whenPrepared() {
    static std::vector<WhenPrepared> actions;
    return actions;
}

void discardSpare() {
    spare().helper.killGroup();
    spare().helper = Helper();
}

// At the application's end: the ready helper and every one killed before are taken down and
// waited for, so that the program ends without a helper left and without a warning.
void endHelpers() {
    dropMetafileAhead();
    whenPrepared().clear();
    discardSpare();
    metafile_helper::reapKilledHelpers();
}

void startSpare() {
    discardSpare();
    spare().helper = metafile_helper::startHelper(metafileHelperPath(), true);
}

// The next ready helper is started a little after a picture: not while the question that shows
// the picture is being painted, and long before a learner can answer it.
constexpr int kSpareDelayMs = 50;

void startSpareSoon() {
    QTimer::singleShot(kSpareDelayMs, QCoreApplication::instance(), [] {
        if (spare().wanted && !spare().helper.process)
            startSpare();
    });
}

// The ready helper when there is one, of the program that is asked for and still waiting;
// otherwise one started now.
Helper takeHelper() {
    Helper taken = std::move(spare().helper);
    spare().helper = Helper();
    if (taken.process && taken.process->state() == QProcess::Running &&
        taken.program == metafileHelperPath())
        return taken;
    taken.killGroup();
    // Wanted but not yet there (pictures in quick succession): one started now, the same way.
    return metafile_helper::startHelper(metafileHelperPath(), spare().wanted);
}

// The answer as an image: exactly the size's pixels, each with no colour above its alpha (the
// painter's blending relies on that; anything else from the helper is clamped).
QImage pixelsOf(const QByteArray& answer, QSize size) {
    if (std::uint64_t(answer.size()) != protocol::answerBytes(size.width(), size.height()))
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull() || image.sizeInBytes() != answer.size())
        return {};
    const auto* from = reinterpret_cast<const QRgb*>(answer.constData());
    auto* to = reinterpret_cast<QRgb*>(image.bits());
    for (qsizetype i = 0, n = answer.size() / 4; i < n; ++i) {
        const QRgb p = from[i];
        const int a = qAlpha(p);
        to[i] = qRgba(std::min(qRed(p), a), std::min(qGreen(p), a), std::min(qBlue(p), a), a);
    }
    return image;
}

QByteArray requestFor(const QByteArray& bytes, const QByteArray& format, QSize size) {
    return QByteArray(protocol::kMagic) + ' ' + format + ' ' + QByteArray::number(size.width()) +
           ' ' + QByteArray::number(size.height()) + ' ' + QByteArray::number(bytes.size()) + '\n' +
           bytes;
}

qint64 answerBound(QSize size) {
    return qint64(protocol::answerBytes(size.width(), size.height()));
}

// The picture drawn ahead when it was asked for with these very bytes, format and size; any
// other is dropped, its helper killed.
Ahead takeAhead(const QByteArray& bytes, const QByteArray& format, QSize size) {
    Ahead taken = std::exchange(ahead(), Ahead());
    if (taken.answer && taken.format == format && taken.size == size && taken.bytes == bytes)
        return taken;
    return {};
}

bool validRequest(const QByteArray& bytes, const QByteArray& format, QSize size) {
    return (format == "wmf" || format == "emf") && size.width() >= 1 && size.height() >= 1 &&
           size.width() <= protocol::kMaxSide && size.height() <= protocol::kMaxSide &&
           std::size_t(bytes.size()) <= protocol::kMaxInputBytes;
}

} // namespace

void prepareMetafileHelper() {
    if (!QCoreApplication::instance())
        return;
    if (!spare().wanted) {
        spare().wanted = true;
        // The ready helper goes with the application, not after it.
        qAddPostRoutine(endHelpers);
    }
    if (!spare().helper.process)
        startSpare();
    for (WhenPrepared& waiting : std::exchange(whenPrepared(), {}))
        if (waiting.context)
            QMetaObject::invokeMethod(waiting.context, std::move(waiting.action),
                                      Qt::QueuedConnection);
}

bool metafileHelperPrepared() {
    return spare().wanted;
}

void afterMetafileHelperPrepared(QObject* context, std::function<void()> action) {
    if (!metafileHelperPrepared()) {
        whenPrepared().push_back({context, std::move(action)});
        return;
    }
    QMetaObject::invokeMethod(context, std::move(action), Qt::QueuedConnection);
}

void drawMetafileAhead(const QByteArray& bytes, const QByteArray& format, QSize size) {
    dropMetafileAhead();
    if (!metafileHelperPrepared() || !validRequest(bytes, format, size))
        return;
    Helper helper = takeHelper();
    Ahead& next = ahead();
    next.bytes = bytes;
    next.format = format;
    next.size = size;
    next.image = std::make_shared<QImage>();
    next.answer = std::make_unique<metafile_helper::PendingAnswer>(
        std::move(helper), requestFor(bytes, format, size), answerBound(size));
    metafile_helper::PendingAnswer* answer = next.answer.get();
    answer->whenOver([answer, image = next.image, size] {
        if (answer->outcome() == Outcome::Ended && !answer->failed())
            *image = pixelsOf(answer->takeAnswer(), size);
    });
    startSpareSoon();
}

void dropMetafileAhead() {
    ahead() = Ahead(); // the helper killed with its answer
}

QImage renderMetafile(const QByteArray& bytes, const QByteArray& format, QSize size) {
    if (!validRequest(bytes, format, size))
        return {};
    if (const Ahead drawn = takeAhead(bytes, format, size); drawn.answer) {
        drawn.answer->wait();
        return *drawn.image;
    }
    Helper helper = takeHelper();
    QByteArray answer;
    Outcome outcome = Outcome::OutOfTime;
    if (helper.group > 0)
        outcome = metafile_helper::exchange(helper, requestFor(bytes, format, size), answer,
                                            answerBound(size));
    // A helper seen to fail has no answer, whatever it wrote.
    const bool failed =
        helper.process->state() == QProcess::NotRunning &&
        (helper.process->exitStatus() != QProcess::NormalExit || helper.process->exitCode() != 0);
    helper.killGroup();
    if (spare().wanted)
        startSpareSoon();
    if (outcome != Outcome::Ended || failed)
        return {};
    return pixelsOf(answer, size);
}

} // namespace platform
