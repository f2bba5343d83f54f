#pragma once
// Files that a folder of tests may hold by accident or on purpose, for the tests that show the
// program and the checker come through them: FIFOs, links to endless devices, a sparse file far
// beyond the test-file bound, an icon that names one huge PNG many times, sockets, terminals and
// rings of links. And a watchdog, so that a read that blocks fails the test instead of hanging
// the suite; a meter of the longest stall of the user-interface thread; the process's memory.

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace hostile {

// Ends the process with a message when it is not disarmed within its time: a blocked open or
// read cannot be interrupted from inside the test, so the test fails as a whole, at once.
class Watchdog {
public:
    Watchdog(std::string what, std::chrono::seconds limit)
        : m_what(std::move(what))
        , m_thread([this, limit] {
            std::unique_lock lock(m_mutex);
            if (!m_done.wait_for(lock, limit, [this] { return m_disarmed; })) {
                std::fprintf(stderr, "FAIL! watchdog: %s did not end within %lld s\n",
                             m_what.c_str(), static_cast<long long>(limit.count()));
                std::fflush(stderr);
                std::_Exit(1);
            }
        }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(m_mutex);
            m_disarmed = true;
        }
        m_done.notify_all();
        m_thread.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::string m_what;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_disarmed = false;
    std::thread m_thread;
};

// The longest stall of the user-interface thread while it lives: a timer of 5 ms whose longest
// gap between two ticks is the longest time in which the thread ran no event loop.
class StallMeter {
public:
    StallMeter() {
        m_clock.start();
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_timer.start();
    }
    // In milliseconds, up to now.
    qint64 longest() {
        tick();
        return m_longest;
    }

private:
    void tick() {
        const qint64 now = m_clock.elapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }
    QElapsedTimer m_clock;
    QTimer m_timer;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

// The process's resident memory now and its peak since the last resetPeakMemory(), in KiB.
inline qint64 statusKb(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field)))
                .trimmed()
                .split(' ')
                .value(0)
                .toLongLong();
    return -1;
}
inline qint64 residentKb() {
    return statusKb("VmRSS:");
}
inline qint64 peakKb() {
    return statusKb("VmHWM:");
}
inline void resetPeakMemory() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    QVERIFY(clear.open(QIODevice::WriteOnly));
    QVERIFY(clear.write("5") == 1);
}

inline void makeFifo(const QString& path) {
    QVERIFY2(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0, qPrintable(path));
}

inline void makeLink(const QString& path, const char* target) {
    QVERIFY2(::symlink(target, QFile::encodeName(path).constData()) == 0, qPrintable(path));
}

// A socket bound at path; the socket file stays when the socket is closed (opening it fails).
inline void makeSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(fd >= 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    QVERIFY2(size_t(native.size()) < sizeof address.sun_path, qPrintable(path));
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::close(fd);
    QVERIFY2(bound == 0, qPrintable(path));
}

// Two links that point at each other: following path never ends (ELOOP).
inline void makeLinkLoop(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    const QByteArray other = native + ".loop";
    QVERIFY(::symlink(other.constData(), native.constData()) == 0);
    QVERIFY(::symlink(native.constData(), other.constData()) == 0);
}

// A file of that many bytes that takes no room: a hole, read as zeros.
inline void makeSparse(const QString& path, qint64 size) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(size));
}

inline quint32 crc32(const QByteArray& bytes) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline QByteArray pngChunk(const QByteArray& type, const QByteArray& data) {
    QByteArray length(4, '\0'), crc(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), length.data());
    qToBigEndian<quint32>(crc32(type + data), crc.data());
    return length + type + data + crc;
}

// A grey PNG of one shade, written by hand so that a huge one costs little to make.
inline QByteArray greyPng(int width, int height, quint8 shade) {
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(quint32(width), header.data());
    qToBigEndian<quint32>(quint32(height), header.data() + 4);
    header[8] = 8; // bits a sample; colour type 0 (grey), the rest 0
    QByteArray row(1 + width, char(shade));
    row[0] = 0; // no filter
    QByteArray raw;
    raw.reserve(row.size() * qsizetype(height));
    for (int y = 0; y < height; ++y)
        raw += row;
    // qCompress writes the length first, then the zlib stream that PNG wants.
    const QByteArray zlib = qCompress(raw, 9).mid(4);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", zlib) +
           pngChunk("IEND", {});
}

// An icon whose directory names count images, each entry the given image (PNG or DIB bytes);
// entries with the same bytes share them, as in the icon bomb.
inline QByteArray iconOf(const QList<QByteArray>& images, const QList<int>& entryImages) {
    const qsizetype directoryEnd = 6 + 16 * entryImages.size();
    QList<qsizetype> offsets;
    qsizetype at = directoryEnd;
    for (const QByteArray& image : images) {
        offsets << at;
        at += image.size();
    }
    QByteArray out(directoryEnd, '\0');
    qToLittleEndian<quint16>(1, out.data() + 2);
    qToLittleEndian<quint16>(quint16(entryImages.size()), out.data() + 4);
    for (qsizetype i = 0; i < entryImages.size(); ++i) {
        char* entry = out.data() + 6 + 16 * i;
        qToLittleEndian<quint16>(1, entry + 4);
        qToLittleEndian<quint16>(32, entry + 6);
        qToLittleEndian<quint32>(quint32(images[entryImages[i]].size()), entry + 8);
        qToLittleEndian<quint32>(quint32(offsets[entryImages[i]]), entry + 12);
    }
    for (const QByteArray& image : images)
        out += image;
    return out;
}

// The icon bomb: a small file whose directory names many entries of one 5000 x 5000 PNG.
inline QByteArray iconBomb(int entries = 60) {
    return iconOf({greyPng(5000, 5000, 0x80)}, QList<int>(entries, 0));
}

} // namespace hostile
