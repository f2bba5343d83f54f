#include "journal/ServerSource.h"

#include "journal/FolderSource.h"
#include "journal/ServerListener.h"

#include <QTimer>

#include <map>

namespace journal {
namespace {

// A server setting that is no usable address: nothing to read, and the reason why.
class UnusableServer : public LineSource {
public:
    explicit UnusableServer(QString error)
        : m_error(std::move(error)) {}
    QString describe() const override { return QStringLiteral("сервер"); }
    bool readNew(LineSink&, UnfinishedLines, QString& error) override {
        error = m_error;
        return false;
    }
    void watch() override {}

private:
    QString m_error;
};

} // namespace

ServerSource::ServerSource(ServerAddress address, QObject* parent)
    : LineSource(parent)
    , m_address(std::move(address)) {}

ServerSource::~ServerSource() = default;

QString ServerSource::describe() const {
    return QStringLiteral("сервер %1").arg(m_address.describe());
}

bool ServerSource::readNew(LineSink& sink, UnfinishedLines unfinished, QString& error) {
    const QString origin = describe();
    const auto take = [&](QByteArrayList page) {
        QByteArray text = page.join('\n');
        text += '\n';
        sink.lines(LineChunk::copyOf(origin, m_lines + 1,
                                     std::string_view(text.constData(), size_t(text.size()))));
        m_lines += page.size();
    };
    // A program that follows the server (the window) gets what its first pages show at once,
    // then the rest a step at a time, each step from the event loop, so that the window
    // answers while a large journal comes in. A program that reads once gets everything.
    const bool following = unfinished == UnfinishedLines::Wait;
    // A connection kept from the last reading may have died meanwhile (the server restarted):
    // one more try on a new one then, which goes on where the failed one stopped.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const bool reused = m_reader != nullptr;
        if (!m_reader) {
            m_reader = ServerReader::open(m_address, error);
            if (!m_reader)
                return false;
        }
        bool more = false;
        bool read;
        if (following && !m_firstPagesRead) {
            read = more = m_firstPagesRead = readFirstPages(take, error);
        } else {
            read = m_follower.readNew(*m_reader, take, error, following ? kStepPages : 0, &more);
        }
        if (read) {
            // The next step later, when the reader has taken this one and the window has
            // drawn it.
            if (more)
                QTimer::singleShot(0, this, [this] { emit changed(); });
            return true;
        }
        const bool broken = !m_reader->connection().usable() && !m_reader->connection().timedOut();
        m_reader.reset();
        if (!reused || !broken)
            return false;
    }
    return false;
}

bool ServerSource::readFirstPages(const std::function<void(QByteArrayList)>& take, QString& error) {
    QByteArrayList now, newest;
    std::vector<qint64> nowSeqs, newestSeqs;
    if (!m_reader->attemptsSince(QDateTime::currentDateTimeUtc().addSecs(-kNowSeconds), now, error,
                                 &nowSeqs) ||
        !m_reader->newestAttempts(kFirstAttempts, newest, error, &newestSeqs))
        return false;
    // The two overlap (the newest attempts are the current ones); each record once, in the
    // order of arrival.
    std::map<qint64, QByteArray> records;
    for (size_t i = 0; i < nowSeqs.size(); ++i)
        records.emplace(nowSeqs[i], now[qsizetype(i)]);
    for (size_t i = 0; i < newestSeqs.size(); ++i)
        records.emplace(newestSeqs[i], newest[qsizetype(i)]);
    QByteArrayList lines;
    std::vector<qint64> seqs;
    for (auto& [seq, record] : records) {
        seqs.push_back(seq);
        lines << std::move(record);
    }
    m_follower.passed(seqs);
    if (!lines.isEmpty())
        take(std::move(lines));
    return true;
}

void ServerSource::watch() {
    if (m_listener)
        return;
    m_listener = new ServerListener(m_address, this);
    connect(m_listener, &ServerListener::notified, this, &LineSource::changed);
    m_listener->start();
}

bool isServerPlace(const QString& place) {
    return place.startsWith(QStringLiteral("postgresql://")) ||
           place.startsWith(QStringLiteral("postgres://"));
}

std::unique_ptr<LineSource> sourceFor(const QString& place) {
    if (!isServerPlace(place))
        return std::make_unique<FolderSource>(place);
    QString error;
    if (auto address = ServerAddress::parse(place, error))
        return std::make_unique<ServerSource>(std::move(*address));
    return std::make_unique<UnusableServer>(error);
}

} // namespace journal
