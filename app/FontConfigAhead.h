#pragma once
// The system's font configuration (fontconfig's files and caches) is the largest single cost of
// the menu's first frame, and the toolkit reads it only when the menu measures its first text.
// Nothing of it depends on the toolkit: it is read on a thread of its own while the application
// object connects to the display, which takes longer.
//
// The same read makes the names the windows were designed with ("Courier New", "MS Sans Serif")
// second names of the free fonts that the look substitutes for them, when no font of that name
// is installed: the toolkit then finds the font at once, where an unknown name would make it ask
// fontconfig for a whole fallback list first, for each font and each script the first frame
// draws. The font drawn is the same file either way.

#include <QStringList>

#include <thread>

struct _FcConfig;

class FontConfigAhead {
public:
    // Starts reading the configuration.
    FontConfigAhead();
    // Waits for the read, as wait() does.
    ~FontConfigAhead();
    FontConfigAhead(const FontConfigAhead&) = delete;
    FontConfigAhead& operator=(const FontConfigAhead&) = delete;

    // Returns once the configuration is read and makes it the one the toolkit uses (when the
    // read failed, the toolkit reads it itself, as without this). Called before anything can
    // draw or measure text. Returns the design names that free fonts now carry as their second
    // names (none when the read failed or was done before); the look needs no substitution for
    // those.
    QStringList wait();

private:
    _FcConfig* m_config = nullptr;
    QStringList m_secondNames;
    std::thread m_reader;
};
