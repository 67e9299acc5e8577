#pragma once
// What the exporter and the importer tell the host about themselves: the same texts and
// version over either host interface.
#include "host/SceneIO.h"

namespace vyxplugins_200602
{
template <class HostInterface> class VyxOrvSceneIO : public HostInterface
{
public:
    const char* LongDesc() override { return "VYX Scene File"; }
    const char* ShortDesc() override { return "Ostra"; }
    const char* AuthorName() override { return "Ostra Systems"; }
    const char* CopyrightMessage() override { return "Copyright Ostra Systems"; }
    const char* OtherMessage1() override { return ""; }
    const char* OtherMessage2() override { return ""; }
    unsigned int Version() override { return 400; }
    void ShowAbout(void*) override {}
};
} // namespace vyxplugins_200602
