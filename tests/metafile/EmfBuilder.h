#pragma once
// EMF files built in a test: a header whose frame maps one device pixel to one pixel of a
// picture of the frame's size, records of little-endian 32-bit fields, and the end record.

#include <QByteArray>
#include <QRect>
#include <QtEndian>

#include <cstring>
#include <initializer_list>

namespace testing {

class Emf {
public:
    // The frame is width x height device pixels, at one pixel a millimetre.
    Emf(int width, int height) {
        const QList<qint32> header = {
            1,          88,      0, 0, width - 1, height - 1, 0, 0, width * 100, height * 100,
            0x464D4520, 0x10000, 0, 0, 0,         0,          0, 0, width,       height,
            width,      height};
        for (qint32 v : header)
            u32(quint32(v));
    }
    // A record of 32-bit fields, then bytes (padded to a whole word).
    Emf& record(quint32 type, std::initializer_list<qint32> fields, const QByteArray& tail = {}) {
        const qsizetype padded = (tail.size() + 3) & ~qsizetype(3);
        u32(type);
        u32(quint32(8 + fields.size() * 4 + padded));
        for (qint32 v : fields)
            u32(quint32(v));
        b_.append(tail).append(QByteArray(padded - tail.size(), '\0'));
        return *this;
    }
    // A record whose fields include floats (a transform).
    Emf& transform(quint32 type, std::initializer_list<float> m,
                   std::initializer_list<qint32> more) {
        u32(type);
        u32(quint32(8 + m.size() * 4 + more.size() * 4));
        for (float f : m) {
            quint32 bits;
            std::memcpy(&bits, &f, 4);
            u32(bits);
        }
        for (qint32 v : more)
            u32(quint32(v));
        return *this;
    }
    QByteArray bytes() {
        record(14, {0, 16, 20}); // EOF: no palette
        QByteArray out = b_;
        qToLittleEndian<quint32>(quint32(out.size()), out.data() + 48);
        return out;
    }

    // STRETCHDIBITS of a bottom-up 24-bit bitmap over a target rectangle (SRCCOPY).
    Emf& stretchDib(const QRect& target, int width, int height, const QByteArray& bits) {
        const qint32 info = 80, infoSize = 40, at = info + infoSize;
        QByteArray tail;
        for (qint32 v : {40, width, height})
            tail.append(word(quint32(v)));
        tail.append(char(1)).append(char(0)).append(char(24)).append(char(0)); // planes, bits
        for (int i = 0; i < 6; ++i)
            tail.append(word(0));
        tail.append(bits);
        return record(81,
                      {0, 0, 0, 0, target.x(), target.y(), 0, 0, width, height, info, infoSize, at,
                       qint32(bits.size()), 0, 0x00CC0020, target.width(), target.height()},
                      tail);
    }

    static QByteArray word(quint32 v) {
        QByteArray w(4, '\0');
        qToLittleEndian<quint32>(v, w.data());
        return w;
    }
    // Bottom-up 24-bit rows of one colour (blue, green, red), padded to whole words.
    static QByteArray solidBits(int width, int height, quint8 r, quint8 g, quint8 b) {
        const qsizetype stride = (qsizetype(width) * 3 + 3) & ~qsizetype(3);
        QByteArray row(stride, '\0');
        for (int x = 0; x < width; ++x) {
            row[x * 3] = char(b);
            row[x * 3 + 1] = char(g);
            row[x * 3 + 2] = char(r);
        }
        return row.repeated(height);
    }

private:
    void u32(quint32 v) { b_.append(word(v)); }
    QByteArray b_;
};

} // namespace testing
