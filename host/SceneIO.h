#pragma once
// The host's scene exporter and importer interfaces: what File > Export and File > Import call
// on a plug-in's instance.
#include "host/HostApp.h"

namespace orvhost
{
// The export interface handed to an exporter (the host's own services stay on Interface).
class ExpInterface
{
public:
    virtual ~ExpInterface() = default;
};

class SceneExport
{
public:
    virtual ~SceneExport() = default;
    virtual int ExtCount() = 0;
    virtual const char* Ext(int n) = 0;
    virtual const char* LongDesc() = 0;
    virtual const char* ShortDesc() = 0;
    virtual const char* AuthorName() = 0;
    virtual const char* CopyrightMessage() = 0;
    virtual const char* OtherMessage1() = 0;
    virtual const char* OtherMessage2() = 0;
    virtual unsigned int Version() = 0;
    virtual void ShowAbout(void* window) = 0;
    // suppressPrompts 1: no dialogs; options bit 0: the selection only.
    virtual int DoExport(const char* name, ExpInterface* ei, Interface* i, int suppressPrompts = 0,
                         unsigned long options = 0) = 0;
    virtual int SupportsOptions(int ext, unsigned long options) = 0;
};

constexpr unsigned long kExportSelected = 1;
} // namespace orvhost
