/*
 * Sends bytes to standard output, carrying on after a partial write or an interrupting signal; any
 * other error ends the output silently, so callers learn nothing of it.
 */
#include "check/Output.h"

#include <cerrno>
#include <unistd.h>

namespace check {

void writeWhole(const QByteArray& bytes) {
    writeWhole(bytes.constData(), size_t(bytes.size()));
}

void writeWhole(const char* bytes, size_t size) {
    const char* p = bytes;
    size_t left = size;
    while (left > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        p += n;
        left -= size_t(n);
    }
}

} // namespace check
