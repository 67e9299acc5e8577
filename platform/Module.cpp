/*
 * Keeps what is known of a module behind an opaque handle: its own copy of the path, and borrowed
 * string and dialog tables, searched in order by id so that the first match wins. The setters
 * ignore a null handle, and the lookups answer it with null, an empty path or 0.
 */
#include "platform/Module.h"

#include "platform/HeadlessDialogs.h"

#include <cstring>
#include <string>

namespace vyxplatform
{
struct ModuleInstance
{
    std::string path;
    const StringResource* strings = nullptr;
    size_t stringCount = 0;
    const DialogTemplate* dialogs = nullptr;
    size_t dialogCount = 0;
};

void SetModuleDialogs(HINSTANCE module, const DialogTemplate* table, size_t count)
{
    if (!module) return;
    module->dialogs = table;
    // A null table forces the count to 0, so the search loop cannot reach through it.
    module->dialogCount = table ? count : 0;
}

const DialogTemplate* FindModuleDialog(HINSTANCE module, int id)
{
    if (!module) return nullptr;
    for (size_t i = 0; i < module->dialogCount; ++i)
        if (module->dialogs[i].id == id) return &module->dialogs[i];
    return nullptr;
}

HINSTANCE CreateModuleHandle(const char* path)
{
    auto* m = new ModuleInstance;
    m->path = path ? path : "";
    return m;
}

void DestroyModuleHandle(HINSTANCE module)
{
    delete module;
}

const char* GetModulePath(HINSTANCE module)
{
    return module ? module->path.c_str() : "";
}

void SetModuleStrings(HINSTANCE module, const StringResource* table, size_t count)
{
    if (!module) return;
    module->strings = table;
    module->stringCount = table ? count : 0;
}

int LoadStringA(HINSTANCE module, unsigned id, char* buffer, int size)
{
    if (!module || !buffer || size <= 0) return 0;
    for (size_t i = 0; i < module->stringCount; ++i) {
        if (module->strings[i].id != id) continue;
        size_t len = std::strlen(module->strings[i].text);
        // With size 4, "Hello" is cut to "Hel" and the answer is 3, the length copied.
        if (len > size_t(size - 1)) len = size_t(size - 1);
        std::memcpy(buffer, module->strings[i].text, len);
        buffer[len] = '\0';
        return int(len);
    }
    buffer[0] = '\0';
    return 0;
}
} // namespace vyxplatform
