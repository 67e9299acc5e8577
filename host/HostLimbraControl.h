#pragma once
// The transform controller of a Limbra rig: answers the node interface (a state query, non-zero
// while the rig is active) and the rig interface, whose begin and end calls are counted.
#include "host/HostApp.h"

#include <string>
#include <vector>

namespace orvhost
{
class ILimbraNodeInterface
{
public:
    virtual ~ILimbraNodeInterface() = default;
    virtual int GetState() = 0;
    virtual Control* GetController() = 0;
};
class ILimbraRigInterface
{
public:
    virtual ~ILimbraRigInterface() = default;
    virtual void Begin(INode* node) = 0;
    virtual void End(INode* node) = 0;
};
inline constexpr Interface_ID kLimbraNodeInterfaceId{0x4F97224B, 0x5C1626AD};
inline constexpr Interface_ID kLimbraRigInterfaceId{0x63EB3B7A, 0x3B65000D};
inline constexpr Class_ID kLimbraControlClass{0x4E224F10, 0x4F0D3410};

class LimbraControl : public Control, public ILimbraNodeInterface, public ILimbraRigInterface
{
public:
    LimbraControl() : Control(kLimbraControlClass) {}
    void* GetInterface(Interface_ID id) override;
    int GetState() override { return state; }
    Control* GetController() override { return this; }
    void Begin(INode* node) override;
    void End(INode* node) override;
    int state = 1;
    int begins = 0, ends = 0;
    // Begin calls without their end so far; never below 0.
    int open = 0;
    // The nodes begun, in order (for tests of the bracket).
    std::vector<std::string> log;
};
} // namespace orvhost
