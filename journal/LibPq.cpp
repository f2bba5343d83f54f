#include "journal/LibPq.h"

#include <dlfcn.h>

namespace journal {
namespace {

// The library's name with its ABI version, as Debian's libpq5 installs it.
constexpr const char* kLibraryName = "libpq.so.5";

struct Loaded {
    LibPq functions;
    bool complete = false;
};

Loaded load() {
    Loaded loaded;
    void* handle = ::dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return loaded;
    bool complete = true;
#define KELTO_LIBPQ_RESOLVE(name)                                                                  \
    loaded.functions.name = reinterpret_cast<decltype(&::name)>(::dlsym(handle, #name));           \
    complete = complete && loaded.functions.name;
    KELTO_LIBPQ_FUNCTIONS(KELTO_LIBPQ_RESOLVE)
#undef KELTO_LIBPQ_RESOLVE
    // The library stays loaded for the program's life: connections may outlive any one user.
    loaded.complete = complete;
    return loaded;
}

} // namespace

const LibPq* libPq() {
    static const Loaded loaded = load();
    return loaded.complete ? &loaded.functions : nullptr;
}

QString libPqMissing() {
    return QStringLiteral("для сервера нужна библиотека PostgreSQL %1: установите пакет libpq5")
        .arg(QString::fromLatin1(kLibraryName));
}

} // namespace journal
