#include "app/FontConfigAhead.h"

#include "controls/Fonts.h"

#include <fontconfig/fontconfig.h>

#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace {

// The look's substitutions (controls/Look.cpp): each design name and the free font of the same
// metrics that stands for it.
struct SecondName {
    const char* font;
    QString designName;
};

// The font files of family in config.
FcFontSet* filesOf(FcConfig* config, const char* family) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, static_cast<char*>(nullptr));
    FcFontSet* files = FcFontList(config, pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return files;
}

// True when font carries family among its family names.
bool hasFamily(FcPattern* font, const char* family) {
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; ++i)
        if (FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(family)) == 0)
            return true;
    return false;
}

// Adds a copy of each face of the font that carries the design name after its own, as a scan
// of the font's files under a rule that appends the name would make them, but without reading
// the files again: the copies are taken from the configuration's own list, after every font of
// it, where fonts added to the configuration go. True when every face carries the name now.
bool addSecondName(FcConfig* config, const SecondName& name) {
    const std::string designName = name.designName.toStdString();
    FcFontSet* installed = filesOf(config, designName.c_str());
    const bool designFontThere = installed && installed->nfont > 0;
    if (installed)
        FcFontSetDestroy(installed);
    if (designFontThere)
        return false;
    FcFontSet* fonts = FcConfigGetFonts(config, FcSetSystem);
    if (!fonts)
        return false;
    // All copies are made before the first is added: the list grows with them.
    std::vector<FcPattern*> copies;
    bool made = true;
    for (int i = 0; made && i < fonts->nfont; ++i) {
        if (!hasFamily(fonts->fonts[i], name.font))
            continue;
        FcPattern* copy = FcPatternDuplicate(fonts->fonts[i]);
        made = copy && FcPatternAddString(copy, FC_FAMILY,
                                          reinterpret_cast<const FcChar8*>(designName.c_str()));
        if (copy)
            copies.push_back(copy);
    }
    bool added = made && !copies.empty();
    for (FcPattern* copy : copies) {
        if (added && FcFontSetAdd(fonts, copy))
            continue; // the list owns it now
        added = false;
        FcPatternDestroy(copy);
    }
    return added;
}

FcConfig* readConfig(QStringList& secondNames) {
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config)
        return nullptr;
    for (const SecondName& name : {SecondName{"Liberation Mono", controls::kCourierNew},
                                   SecondName{"Liberation Sans", controls::kMsSansSerif}})
        if (addSecondName(config, name))
            secondNames.append(name.designName);
    return config;
}

} // namespace

FontConfigAhead::FontConfigAhead() {
    try {
        // The configuration is built apart from fontconfig's current one, which nothing else can
        // see or change meanwhile; wait() makes it current.
        m_reader = std::thread([this] { m_config = readConfig(m_secondNames); });
    } catch (const std::system_error&) {
        // No thread to spare: the toolkit reads the configuration itself, as without this.
    }
}

FontConfigAhead::~FontConfigAhead() {
    wait();
}

QStringList FontConfigAhead::wait() {
    if (m_reader.joinable())
        m_reader.join();
    if (!m_config)
        return {};
    // Current from now on (fontconfig holds its own reference); a configuration that another
    // reader made current meanwhile is replaced before the toolkit's first font. Refused, the
    // toolkit reads its own, where the design names are no fonts' names.
    const bool current = FcConfigSetCurrent(m_config);
    FcConfigDestroy(m_config);
    m_config = nullptr;
    QStringList secondNames = std::exchange(m_secondNames, {});
    return current ? secondNames : QStringList();
}
