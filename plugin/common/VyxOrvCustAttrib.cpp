#include "plugin/common/VyxOrvCustAttrib.h"

#include "sdk/object/ZVyxProperty.h"

namespace vyxplugins_200602
{
VyxOrvCustAttribAnimationHooks& GetCustAttribAnimationHooks()
{
    static VyxOrvCustAttribAnimationHooks hooks;
    return hooks;
}

int GetCustAttribUserPropertyType(int hostType)
{
    switch (hostType) {
    case orvhost::TYPE_FLOAT: return eUserPropertyReal;
    case orvhost::TYPE_INT: return eUserPropertyInteger;
    case orvhost::TYPE_RGBA: return eUserPropertyColor;
    case orvhost::TYPE_BOOL: return eUserPropertyBool;
    default: return 0;
    }
}

int GetCustAttribHostType(int userPropertyType)
{
    switch (userPropertyType) {
    case eUserPropertyBool: return orvhost::TYPE_BOOL;
    case eUserPropertyReal: return orvhost::TYPE_FLOAT;
    case eUserPropertyColor: return orvhost::TYPE_RGBA;
    default: return orvhost::TYPE_INT;
    }
}
} // namespace vyxplugins_200602
