#include "journal/ServerSource.h"

#include "journal/FolderSource.h"
#include "journal/ServerListener.h"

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

bool ServerSource::readNew(LineSink& sink, UnfinishedLines, QString& error) {
    const QString origin = describe();
    const auto take = [&](QByteArrayList page) {
        QByteArray text = page.join('\n');
        text += '\n';
        sink.lines(LineChunk::copyOf(origin, m_lines + 1,
                                     std::string_view(text.constData(), size_t(text.size()))));
        m_lines += page.size();
    };
    // A connection kept from the last reading may have died meanwhile (the server restarted):
    // one more try on a new one then, which goes on where the failed one stopped.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const bool reused = m_reader != nullptr;
        if (!m_reader) {
            m_reader = ServerReader::open(m_address, error);
            if (!m_reader)
                return false;
        }
        if (m_follower.readNew(*m_reader, take, error))
            return true;
        const bool broken = !m_reader->connection().usable() && !m_reader->connection().timedOut();
        m_reader.reset();
        if (!reused || !broken)
            return false;
    }
    return false;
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
