// The origin of a video's file name, and whether a writer may embed the file it names.
#include "sdk/scene/ZVyxVideo.h"

#include <cstdlib>
#include <cstring>

namespace vyxplugins_200602
{
namespace
{
// The path with every link and "." or ".." resolved; empty when it does not exist.
ZString Resolved(const ZString& path)
{
    char* real = realpath(path.Buffer(), nullptr); // the C library's memory, given back below
    ZString result(real ? real : "");
    free(real);
    return result;
}
} // namespace

void ZVyxVideo::SetPathOrigin(EPathOrigin origin, const char* objectName)
{
    mPathOrigin = origin;
    mPathOriginObject = objectName ? objectName : "";
}

bool ZVyxVideo::MayEmbedFrom(const char* folder) const
{
    return mPathOrigin == ePathSetDirectly || IsFileInsideFolder(GetFileName(), folder);
}

bool ZVyxVideo::IsFileInsideFolder(const char* file, const char* folder)
{
    if (!file || !*file || !folder || !*folder) return false;
    const ZString base = Resolved(ZString(folder));
    if (base.IsEmpty()) return false;
    ZString path(file);
    if (file[0] != '/')
    {
        path = folder;
        path += "/";
        path += file;
    }
    const ZString target = Resolved(path);
    ZString prefix = base;
    if (prefix != "/") prefix += "/";
    return !target.IsEmpty() && strncmp(target.Buffer(), prefix.Buffer(), size_t(prefix.GetLen())) == 0;
}
} // namespace vyxplugins_200602
