// User properties of a VYX 5 model record, written and read side by side: one "UserProperty"
// block per property with its name, type, label, limits and value. The name loses its type
// suffix in the file; reading puts it back for vectors only, as older readers expect.
#include "sdk/formats/vyx/ZVyxReader5.h"
#include "sdk/formats/vyx/ZVyxWriter5.h"
#include "sdk/io/IVyxObject.h"
#include "sdk/object/ZVyxProperty.h"
#include "sdk/scene/ZVyxObject.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include <limits>
#include <strings.h>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// " (Type)" for a type code.
ZString UserTypeSuffix(int type)
{
    ZString suffix(" (");
    suffix += ZVyxProperty::GetUserPropertyTypeName(type);
    suffix += ")";
    return suffix;
}
} // namespace

void StripUserPropertyTypeSuffix(ZString& name)
{
    // Enum and unidentified properties keep theirs.
    for (int type = eUserPropertyBool; type <= eUserPropertyVector; ++type)
    {
        const ZString suffix = UserTypeSuffix(type);
        const int at = name.GetLen() - suffix.GetLen();
        if (at >= 0 && name.Mid(at) == suffix)
        {
            name = name.Left(at);
            return;
        }
    }
}

void ZVyxWriterVyx::WriteUserProperties(ZVyxObject* object)
{
    for (int i = 0; i < object->GetPropertyCount(); ++i)
    {
        ZVyxProperty* property = object->GetProperty(i);
        if (!property || !property->GetFlag(ZVyxProperty::kFlagUser)) continue;
        ZString name = property->GetName();
        StripUserPropertyTypeSuffix(name);
        const int type = property->GetUserPropertyType();
        mFile->FieldWriteBegin("UserProperty");
        mFile->FieldWriteBlockBegin();
        mFile->FieldWriteNamedS("Name", name.Buffer());
        const char* typeName = ZVyxProperty::GetUserPropertyTypeName(type);
        mFile->FieldWriteNamedS("Type", typeName ? typeName : "Unidentified");
        mFile->FieldWriteNamedS("Label", property->GetLabel(true).Buffer());
        const double minimum = property->GetLowerLimit(), maximum = property->GetUpperLimit();
        if (minimum > -std::numeric_limits<double>::infinity()) mFile->FieldWriteNamedD("Min", minimum);
        if (maximum < std::numeric_limits<double>::infinity()) mFile->FieldWriteNamedD("Max", maximum);
        // The value too, which the reading takes when present.
        switch (type)
        {
        case eUserPropertyBool:
        {
            bool value = false;
            property->GetBool(value);
            mFile->FieldWriteNamedI("Value", value ? 1 : 0);
            break;
        }
        case eUserPropertyReal:
        {
            double value = 0.0;
            property->GetDouble(value);
            mFile->FieldWriteNamedD("Value", value);
            break;
        }
        case eUserPropertyInteger:
        {
            int value = 0;
            property->GetInteger(value);
            mFile->FieldWriteNamedI("Value", value);
            break;
        }
        case eUserPropertyColor:
        {
            ZVyxColor color;
            property->GetColor(color);
            const double rgb[3] = {color.mRed, color.mGreen, color.mBlue};
            mFile->FieldWriteNamed3D("Value", rgb);
            break;
        }
        case eUserPropertyVector:
        {
            double v[3] = {0.0, 0.0, 0.0};
            property->GetVector3(v[0], v[1], v[2]);
            mFile->FieldWriteNamed3D("Value", v);
            break;
        }
        default: break;
        }
        mFile->FieldWriteBlockEnd();
        mFile->FieldWriteEnd();
    }
}

void ZVyxReaderVyx::ReadUserProperties(ZVyxObject* object)
{
    if (!mFile->UsesLegacyProperties()) return;
    while (mFile->FieldReadBegin("UserProperty"))
    {
        if (mFile->FieldReadBlockBegin())
        {
            ZString name(mFile->FieldReadNamedS("Name", "UserProp"));
            const ZString type(mFile->FieldReadNamedS("Type", ""));
            const ZString label(mFile->FieldReadNamedS("Label", ""));
            if (strcasecmp(type.Buffer(), "Vector") == 0)
            {
                name += " (";
                name += type;
                name += ")";
            }
            if (ZVyxProperty* property = mManager->CreateUserProperty(name.Buffer(), type.Buffer(), label.Buffer()))
            {
                property->SetFlag(ZVyxProperty::kFlagUser, true);
                property->SetFlag(ZVyxProperty::kFlagAnimatable, true);
                object->AddProperty(property);
                double v[3] = {0.0, 0.0, 0.0};
                switch (property->GetUserPropertyType())
                {
                case eUserPropertyBool: property->SetBool(mFile->FieldReadNamedI("Value", 0) != 0); break;
                case eUserPropertyReal: property->SetDouble(mFile->FieldReadNamedD("Value", 0.0)); break;
                case eUserPropertyInteger: property->SetInteger(mFile->FieldReadNamedI("Value", 0)); break;
                case eUserPropertyColor:
                case eUserPropertyVector:
                    if (!mFile->FieldReadBegin("Value")) break;
                    mFile->FieldReadDoubles(v, 3);
                    mFile->FieldReadEnd();
                    if (property->GetUserPropertyType() == eUserPropertyColor)
                        property->SetColor(ZVyxColor(v[0], v[1], v[2], 1.0));
                    else
                        property->SetVector3(v[0], v[1], v[2]);
                    break;
                default: break;
                }
                property->SetLimits(mFile->FieldReadNamedD("Min", -std::numeric_limits<double>::infinity()),
                                    mFile->FieldReadNamedD("Max", std::numeric_limits<double>::infinity()));
            }
            mFile->FieldReadBlockEnd();
        }
        mFile->FieldReadEnd();
    }
}
} // namespace vyxplugins_200602
