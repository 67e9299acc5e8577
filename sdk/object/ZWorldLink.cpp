#include "sdk/object/ZWorldLink.h"

#include "sdk/object/ZObject.h"

namespace vyxplugins_200602_ZBaselib
{
// Until the world exists objects live outside any world.
ZWorld* ZGetObjectWorld()
{
    return nullptr;
}

void ZWorldAttach(ZWorld*, ZObject*) {}

void ZWorldDetach(ZWorld*, ZObject* object)
{
    if (object) object->SetWorldLink(nullptr, -1);
}
} // namespace vyxplugins_200602_ZBaselib
