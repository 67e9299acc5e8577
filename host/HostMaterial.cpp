#include "host/HostMaterial.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvhost
{
bool BitmapTex::LoadMapFile()
{
    loaded = false;
    if (mapName.empty()) return false;
    // Non-blocking, so that a pipe named by a file cannot hold the host; only a regular file
    // counts as a bitmap.
    const int fd = open(mapName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info;
    loaded = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    close(fd);
    return loaded;
}

std::shared_ptr<StdMat> NewDefaultStdMat()
{
    return std::make_shared<StdMat>();
}

std::shared_ptr<BitmapTex> NewDefaultBitmapTex()
{
    return std::make_shared<BitmapTex>();
}

std::shared_ptr<MultiMtl> NewDefaultMultiMtl()
{
    auto multi = std::make_shared<MultiMtl>();
    multi->SetNumSubMtls(10);
    return multi;
}
} // namespace orvhost
