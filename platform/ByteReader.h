#pragma once
// Little-endian fields of the binary formats that the program reads (bitmaps, icons, metafiles):
// the loads of a field from bytes already checked to be there, and a view whose reads fail
// instead of reaching past its end. The picture checks and the metafile players share them.

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <optional>

namespace platform {

// The field at p, whose bytes the caller has checked to lie inside the data.
inline std::uint16_t loadLe16(const char* p) {
    return std::uint16_t(std::uint8_t(p[0]) | std::uint8_t(p[1]) << 8);
}
inline std::uint32_t loadLe32(const char* p) {
    return std::uint32_t(loadLe16(p)) | std::uint32_t(loadLe16(p + 2)) << 16;
}
inline std::uint32_t loadBe32(const char* p) {
    return std::uint32_t(std::uint8_t(p[0])) << 24 | std::uint32_t(std::uint8_t(p[1])) << 16 |
           std::uint32_t(std::uint8_t(p[2])) << 8 | std::uint32_t(std::uint8_t(p[3]));
}

inline void appendLe32(QByteArray& out, std::uint32_t v) {
    out.append(char(v & 0xFF))
        .append(char(v >> 8 & 0xFF))
        .append(char(v >> 16 & 0xFF))
        .append(char(v >> 24));
}

// Reads that give nothing instead of reading past the end.
class ByteReader {
public:
    explicit ByteReader(QByteArrayView data)
        : m_data(data) {}
    qint64 size() const { return m_data.size(); }
    bool has(qint64 offset, qint64 count) const {
        return offset >= 0 && count >= 0 && offset <= size() && count <= size() - offset;
    }
    std::optional<std::uint32_t> u8(qint64 at) const {
        if (!has(at, 1))
            return std::nullopt;
        return std::uint8_t(m_data[at]);
    }
    std::optional<std::uint32_t> u16(qint64 at) const {
        if (!has(at, 2))
            return std::nullopt;
        return loadLe16(m_data.data() + at);
    }
    std::optional<std::uint32_t> u32(qint64 at) const {
        if (!has(at, 4))
            return std::nullopt;
        return loadLe32(m_data.data() + at);
    }

private:
    QByteArrayView m_data;
};

} // namespace platform
