#pragma once
// The four script functions through which host scripts read and set the export and import
// options: "VYXExporterSetParam", "VYXExporterGetParam", "VYXImporterSetParam" and
// "VYXImporterGetParam". They are registered with the host's engine when the module loads.
#include "host/HostScript.h"

namespace vyxplugins_200602
{
orvhost::Value ExporterSetParam(const orvhost::ScriptArgs& args);
orvhost::Value ExporterGetParam(const orvhost::ScriptArgs& args);
orvhost::Value ImporterSetParam(const orvhost::ScriptArgs& args);
orvhost::Value ImporterGetParam(const orvhost::ScriptArgs& args);
} // namespace vyxplugins_200602
