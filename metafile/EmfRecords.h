#pragma once
// A bounded reader of metafile records: every field is read through a check that it lies inside
// its record, so a size, count or offset from the file never reaches past the bytes it names.

#include "platform/ByteReader.h"

#include <QByteArrayView>
#include <QColor>
#include <QPointF>
#include <QRectF>

#include <cstring>

namespace metafile {

class RecordReader {
public:
    RecordReader(const char* data, quint64 size)
        : data_(data)
        , size_(size) {}

    quint64 size() const { return size_; }
    // Whether [offset, offset + length) lies inside the record.
    bool fits(quint64 offset, quint64 length) const {
        return offset <= size_ && length <= size_ - offset;
    }
    // Whether count items of itemSize bytes from offset lie inside the record.
    bool fitsArray(quint64 offset, quint64 count, quint64 itemSize) const {
        return itemSize != 0 && count <= size_ / itemSize && fits(offset, count * itemSize);
    }
    // A read outside the record gives 0 and marks the record bad.
    bool bad() const { return bad_; }

    quint8 u8(quint64 at) {
        if (!fits(at, 1))
            return fail();
        return quint8(data_[at]);
    }
    quint16 u16(quint64 at) {
        if (!fits(at, 2))
            return fail();
        return platform::loadLe16(data_ + at);
    }
    qint16 i16(quint64 at) { return qint16(u16(at)); }
    quint32 u32(quint64 at) {
        if (!fits(at, 4))
            return fail();
        return platform::loadLe32(data_ + at);
    }
    qint32 i32(quint64 at) { return qint32(u32(at)); }
    float f32(quint64 at) {
        const quint32 bits = u32(at);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    // A 32-bit point, a 16-bit point, and a rectangle of four 32-bit edges.
    QPointF pointL(quint64 at) { return QPointF(i32(at), i32(at + 4)); }
    QPointF pointS(quint64 at) { return QPointF(i16(at), i16(at + 2)); }
    QRectF rectL(quint64 at) {
        const double l = i32(at), t = i32(at + 4), r = i32(at + 8), b = i32(at + 12);
        return QRectF(QPointF(l, t), QPointF(r, b));
    }
    // A COLORREF: red, green, blue and a byte that is not read.
    QColor colorRef(quint64 at) { return QColor(u8(at), u8(at + 1), u8(at + 2)); }
    // A COLORREF made by PALETTEINDEX (its fourth byte 1): the palette entry it names, else -1.
    int paletteIndex(quint64 at) { return u8(at + 3) == 1 ? int(u16(at)) : -1; }
    // Bytes inside the record, or empty (and bad) when they do not fit.
    QByteArrayView bytes(quint64 at, quint64 length) {
        if (!fits(at, length)) {
            fail();
            return {};
        }
        return QByteArrayView(data_ + at, qsizetype(length));
    }

private:
    int fail() {
        bad_ = true;
        return 0;
    }

    const char* data_;
    quint64 size_;
    bool bad_ = false;
};

// Plays one record of a checked frame (at, length inside bytes) through a reader of its own.
template <class Player, class Type>
bool playRecord(Player& player, QByteArrayView bytes, Type type, qsizetype at, quint64 length) {
    RecordReader record(bytes.data() + at, length);
    player.play(record, type);
    return true;
}

} // namespace metafile
