#include "app/FontConfigAhead.h"

#include "controls/Fonts.h"

#include <fontconfig/fontconfig.h>

#include <string>
#include <system_error>
#include <utility>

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

// Adds the font's files once more, as application fonts that also carry the design name; the
// rule that adds the name applies only to fonts read from now on, which are these. True when
// every file of the font carries the name now.
bool addSecondName(FcConfig* config, const SecondName& name) {
    const std::string designName = name.designName.toStdString();
    FcFontSet* installed = filesOf(config, designName.c_str());
    const bool designFontThere = installed && installed->nfont > 0;
    if (installed)
        FcFontSetDestroy(installed);
    if (designFontThere)
        return false;
    FcFontSet* files = filesOf(config, name.font);
    if (!files)
        return false;
    bool added = false;
    const std::string rule = std::string("<fontconfig><match target=\"scan\"><test name=\"family\">"
                                         "<string>") +
                             name.font +
                             "</string></test><edit name=\"family\" mode=\"append\"><string>" +
                             designName + "</string></edit></match></fontconfig>";
    if (FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(rule.c_str()),
                                       FcFalse)) {
        added = files->nfont > 0;
        for (int i = 0; i < files->nfont; ++i) {
            FcChar8* file = nullptr;
            const bool fileAdded =
                FcPatternGetString(files->fonts[i], FC_FILE, 0, &file) == FcResultMatch &&
                FcConfigAppFontAddFile(config, file);
            added = added && fileAdded;
        }
    }
    FcFontSetDestroy(files);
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
    // reader made current meanwhile is replaced before the toolkit's first font.
    FcConfigSetCurrent(m_config);
    FcConfigDestroy(m_config);
    m_config = nullptr;
    return std::exchange(m_secondNames, {});
}
