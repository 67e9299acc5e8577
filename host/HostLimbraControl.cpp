/*
 * Hands out a controller's two Limbra interfaces by id and records each Begin and End in counters
 * and a log.
 */
#include "host/HostLimbraControl.h"

namespace orvhost
{
void* LimbraControl::GetInterface(Interface_ID id)
{
    // Each base has its own address within the object, so the cast to the interface must come
    // before the cast to void*.
    if (id == kLimbraNodeInterfaceId) return static_cast<void*>(static_cast<ILimbraNodeInterface*>(this));
    if (id == kLimbraRigInterfaceId) return static_cast<void*>(static_cast<ILimbraRigInterface*>(this));
    return Control::GetInterface(id);
}

void LimbraControl::Begin(INode* node)
{
    ++begins;
    ++open;
    log.push_back("begin " + (node ? node->GetName() : std::string()));
}

void LimbraControl::End(INode* node)
{
    ++ends;
    // An unmatched End is still counted and logged.
    if (open > 0) --open;
    log.push_back("end " + (node ? node->GetName() : std::string()));
}
} // namespace orvhost
