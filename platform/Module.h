#pragma once
// Module handles and their string tables: what a loaded plug-in module is known by, and where
// its dialogs and messages find their texts.
#include <cstddef>
#include <cstdint>

namespace vyxplatform
{
struct ModuleInstance;
using HINSTANCE = ModuleInstance*;

struct StringResource
{
    unsigned id;
    const char* text;
};

// A handle for a loaded module (its path is kept); freed with DestroyModuleHandle.
HINSTANCE CreateModuleHandle(const char* path);
void DestroyModuleHandle(HINSTANCE module);
const char* GetModulePath(HINSTANCE module);
// The module's string table; the entries must outlive the handle (a module's static table).
void SetModuleStrings(HINSTANCE module, const StringResource* table, size_t count);
// Copies string id into buffer (size counts the terminator, text cut to fit) and answers its
// length; 0 when the module has no such string or the buffer is null or empty.
int LoadStringA(HINSTANCE module, unsigned id, char* buffer, int size);
} // namespace vyxplatform
