#include "host/HostScript.h"

namespace vyxplugins_200602
{
namespace
{
// Registered when the module loads, before its entry point runs. Until the option set joins the
// module every call answers undefined, as the engine does for an unknown parameter.
orvhost::Value Unset(const orvhost::ScriptArgs&)
{
    return orvhost::Value();
}
orvhost::Primitive gExporterSetParam("VYXExporterSetParam", Unset);
orvhost::Primitive gExporterGetParam("VYXExporterGetParam", Unset);
orvhost::Primitive gImporterSetParam("VYXImporterSetParam", Unset);
orvhost::Primitive gImporterGetParam("VYXImporterGetParam", Unset);
} // namespace
} // namespace vyxplugins_200602
