#include "app/FontConfigAhead.h"

#include <fontconfig/fontconfig.h>

#include <system_error>

FontConfigAhead::FontConfigAhead() {
    try {
        // fontconfig publishes its configuration once, atomically: a reader that comes to it
        // while this one is still at work builds its own and keeps the first one published.
        m_reader = std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
        // No thread to spare: the toolkit reads the configuration itself, as without this.
    }
}

FontConfigAhead::~FontConfigAhead() {
    wait();
}

void FontConfigAhead::wait() {
    if (m_reader.joinable())
        m_reader.join();
}
