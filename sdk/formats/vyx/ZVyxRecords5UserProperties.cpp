// The animated-channel lists and the user properties of a VYX 5 model record, written and read
// side by side: "AnimatedProperty" and "Animated" name the node's transform, its channels keyed
// in a take other than the default one and its user properties (readers skip them); one
// "UserProperty" block per property holds its name, type, label, limits and value. The name loses
// its type suffix in the file; reading puts it back for vectors only, as older readers expect.
#include "sdk/base/ZStringList.h"
#include "sdk/formats/vyx/ZVyxReader5.h"
#include "sdk/formats/vyx/ZVyxWriter5.h"
#include "sdk/character/ZVyxMarker.h"
#include "sdk/io/IVyxObject.h"
#include "sdk/object/ZDataType.h"
#include "sdk/object/ZVyxProperty.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxObject.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include <iterator>
#include <limits>
#include <utility>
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

// Tries the type codes from Bool to Vector in turn and cuts the first suffix that ends the name.
// With the type name "Vector" the suffix is 9 characters long, so "Size (Vector)", 13 characters,
// matches at 4 and becomes "Size". A name without such an ending stays as it is.
void StripUserPropertyTypeSuffix(ZString& name)
{
    // Enum and unidentified properties keep theirs.
    for (int type = eUserPropertyBool; type <= eUserPropertyVector; ++type)
    {
        const ZString suffix = UserTypeSuffix(type);
        const int at = name.GetLen() - suffix.GetLen();
        // A negative position means the name is shorter than the suffix, and Mid must not be
        // called with it. Position 0 is a name made of the suffix alone, which becomes empty.
        if (at >= 0 && name.Mid(at) == suffix)
        {
            // Returning here limits the cut to one suffix; going on could strip a second one that
            // the user typed as part of the name.
            name = name.Left(at);
            return;
        }
    }
}

namespace
{
// One entry of the lists: its two names and the channel (X, Y and Z below it for a vector) or
// the data type whose keys make it animated.
struct Vyx5AnimatedEntry
{
    // Goes to "AnimatedProperty", while mAnimated goes to "Animated" at the same position.
    const char* mProperty;
    const char* mAnimated;
    // Null in the entries that are looked up by data type, where it is not consulted.
    const char* mChannel;
    bool mVector;
    // When set, it decides the test alone, ahead of mChannel and mVector.
    const char* mDataType;
};

constexpr Vyx5AnimatedEntry kVyx5LightEntries[] = {{"mLightColor", "Color", "Color", true, nullptr},
                                                   {"mIntensity", "Intensity", "Intensity", false, nullptr},
                                                   {"mConeAngle", "Cone angle", "Cone angle", false, nullptr},
                                                   {"mFog", "Fog", "Fog", false, nullptr}};
constexpr Vyx5AnimatedEntry kVyx5SwitcherEntries[] = {
    {"mCameraIndexProperty", "Camera Index", "Camera Index", false, nullptr}};
// The two names need not resemble each other: the aperture property is listed under the channel
// "FieldOfView".
constexpr Vyx5AnimatedEntry kVyx5CameraEntries[] = {
    {"mRollProperty", "Roll", "Roll", false, nullptr},
    {"mApertureProperty", "FieldOfView", "FieldOfView", false, nullptr},
    {"mFieldOfViewXProperty", "FieldOfViewX", "FieldOfViewX", false, nullptr},
    {"mFieldOfViewYProperty", "FieldOfViewY", "FieldOfViewY", false, nullptr},
    {"mOpticalCenterXProperty", "OpticalCenterX", "OpticalCenterX", false, nullptr},
    {"mOpticalCenterYProperty", "OpticalCenterY", "OpticalCenterY", false, nullptr},
    {"mTurnTableProperty", "TurnTable", "TurnTable", false, nullptr},
    {"mBackColorProperty", "BackgroundColor", "BackgroundColor", true, nullptr}};
constexpr Vyx5AnimatedEntry kVyx5OpticalEntries[] = {{"Occlusion", "Occlusion", nullptr, false, "Occlusion"}};
constexpr Vyx5AnimatedEntry kVyx5EffectorEntries[] = {
    {"IK Reach Translation", "IK Reach Translation", nullptr, false, "IK Reach Translation"},
    {"IK Reach Rotation", "IK Reach Rotation", nullptr, false, "IK Reach Rotation"}};

bool IsVyx5EntryAnimated(ZVyxNode& node, const Vyx5AnimatedEntry& entry)
{
    if (entry.mDataType)
    {
        // A data type that cannot be found by name counts as not animated, so its entry is left
        // out of both lists.
        ZDataType* type = ZDataType::FindByName(entry.mDataType);
        return type && node.IsAnimatedInAnyTake(nullptr, nullptr, type);
    }
    // The cast picks the overload that takes a name; a bare nullptr would fit the ZDataType
    // pointer overload as well.
    if (!entry.mVector) return node.IsAnimatedInAnyTake(entry.mChannel, nullptr, static_cast<const char*>(nullptr));
    // One keyed axis is enough: with keys on Y alone, X fails, Y returns true and Z is not asked.
    for (const char* axis : {"X", "Y", "Z"})
        if (node.IsAnimatedInAnyTake(entry.mChannel, axis, static_cast<const char*>(nullptr))) return true;
    return false;
}

// The entries of the node's attribute kind; none for the other kinds.
std::pair<const Vyx5AnimatedEntry*, int> Vyx5AttributeEntries(ZVyxNode& node)
{
    // A node without an attribute is treated as eNULL and falls to the default case, whose count
    // of 0 makes the caller's loop do nothing.
    ZVyxNodeAttribute* attribute = node.GetNodeAttribute();
    switch (attribute ? attribute->GetAttributeType() : ZVyxNodeAttribute::eNULL)
    {
    case ZVyxNodeAttribute::eLIGHT: return {kVyx5LightEntries, int(std::size(kVyx5LightEntries))};
    case ZVyxNodeAttribute::eCAMERA_SWITCHER: return {kVyx5SwitcherEntries, int(std::size(kVyx5SwitcherEntries))};
    case ZVyxNodeAttribute::eCAMERA: return {kVyx5CameraEntries, int(std::size(kVyx5CameraEntries))};
    case ZVyxNodeAttribute::eMARKER:
        if (ZVyxMarker* marker = node.GetMarker())
        {
            // The count is a literal here, so it has to change together with kVyx5OpticalEntries.
            if (marker->GetType() == ZVyxMarker::eOptical) return {kVyx5OpticalEntries, 1};
            if (marker->GetType() == ZVyxMarker::eIKEffector)
                return {kVyx5EffectorEntries, int(std::size(kVyx5EffectorEntries))};
        }
        return {nullptr, 0};
    default: return {nullptr, 0};
    }
}
} // namespace

void ZVyxWriterVyx::WriteAnimatedProperties(ZVyxNode* node)
{
    // Parallel lists: position i in one belongs to position i in the other, so every addition must
    // go to both. A light with keys on its intensity and a user property "Size" gives
    // mTranslationProperty, mRotationProperty, mScalingProperty, mIntensity, Size in the first,
    // and Lcl Translation, Lcl Rotation, Lcl Scaling, Intensity, Size in the second.
    ZStringList properties, animated;
    // The three transform entries go in without a test for keys, unlike those passed through add
    // below.
    properties.Add("mTranslationProperty");
    properties.Add("mRotationProperty");
    properties.Add("mScalingProperty");
    animated.Add("Lcl Translation");
    animated.Add("Lcl Rotation");
    animated.Add("Lcl Scaling");
    // Tested for every node, whatever its attribute, so it stands outside the per-kind tables.
    const Vyx5AnimatedEntry visibility{"mVisibilityProperty", "Visibility", nullptr, false, "Visibility"};
    const auto [entries, count] = Vyx5AttributeEntries(*node);
    auto add = [&](const Vyx5AnimatedEntry& entry)
    {
        if (!IsVyx5EntryAnimated(*node, entry)) return;
        properties.Add(entry.mProperty);
        animated.Add(entry.mAnimated);
    };
    add(visibility);
    for (int i = 0; i < count; ++i)
        add(entries[i]);
    // User properties are listed whether or not they have keys, under the same stripped name that
    // their "UserProperty" block carries.
    for (int i = 0; i < node->GetPropertyCount(); ++i)
        if (ZVyxProperty* property = node->GetProperty(i); property && property->GetFlag(ZVyxProperty::kFlagUser))
        {
            ZString name = property->GetName();
            StripUserPropertyTypeSuffix(name);
            properties.Add(name.Buffer());
            animated.Add(name.Buffer());
        }
    for (const ZStringList* list : {&properties, &animated})
    {
        mFile->FieldWriteBegin(list == &properties ? "AnimatedProperty" : "Animated");
        for (int i = 0; i < list->GetCount(); ++i)
            mFile->FieldWriteS(list->GetStringAt(i)->Buffer());
        mFile->FieldWriteEnd();
    }
    WriteUserProperties(node);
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
        // An infinite limit means no limit and is left out; reading puts the same infinity back.
        // With limits 0 and infinity, just "Min" is written.
        const double minimum = property->GetLowerLimit(), maximum = property->GetUpperLimit();
        if (minimum > -std::numeric_limits<double>::infinity()) mFile->FieldWriteNamedD("Min", minimum);
        if (maximum < std::numeric_limits<double>::infinity()) mFile->FieldWriteNamedD("Max", maximum);
        // The value too, which the reading takes when present.
        switch (type)
        {
        case eUserPropertyBool:
        {
            // The locals in these cases start at zero or false, so a getter that leaves its
            // argument untouched still yields a defined value.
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
            // The fourth component is not stored; reading sets it to 1.0.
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
        // Other types get a block without "Value", and reading leaves their value as created.
        default: break;
        }
        mFile->FieldWriteBlockEnd();
        mFile->FieldWriteEnd();
    }
}

void ZVyxReaderVyx::ReadUserProperties(ZVyxObject* object)
{
    // Without legacy properties in the file, the object gets no user properties from here.
    if (!mFile->UsesLegacyProperties()) return;
    while (mFile->FieldReadBegin("UserProperty"))
    {
        if (mFile->FieldReadBlockBegin())
        {
            ZString name(mFile->FieldReadNamedS("Name", "UserProp"));
            const ZString type(mFile->FieldReadNamedS("Type", ""));
            const ZString label(mFile->FieldReadNamedS("Label", ""));
            // The comparison ignores case, but the suffix repeats the file's own spelling: "Size"
            // with type "Vector" becomes "Size (Vector)".
            if (strcasecmp(type.Buffer(), "Vector") == 0)
            {
                name += " (";
                name += type;
                name += ")";
            }
            // If no property is created, the block is passed over, yet still closed below so that
            // the loop can go on to the next one.
            if (ZVyxProperty* property = mManager->CreateUserProperty(name.Buffer(), type.Buffer(), label.Buffer()))
            {
                // The writer selects by this flag; without it the property would be missing from
                // the lists and blocks when saved again.
                property->SetFlag(ZVyxProperty::kFlagUser, true);
                property->SetFlag(ZVyxProperty::kFlagAnimatable, true);
                object->AddProperty(property);
                double v[3] = {0.0, 0.0, 0.0};
                // The choice follows the type of the created property, not the text read from the
                // file.
                switch (property->GetUserPropertyType())
                {
                // For these three scalar types a missing "Value" sets false or zero, whereas a
                // missing colour or vector leaves the property's value alone.
                case eUserPropertyBool: property->SetBool(mFile->FieldReadNamedI("Value", 0) != 0); break;
                case eUserPropertyReal: property->SetDouble(mFile->FieldReadNamedD("Value", 0.0)); break;
                case eUserPropertyInteger: property->SetInteger(mFile->FieldReadNamedI("Value", 0)); break;
                case eUserPropertyColor:
                case eUserPropertyVector:
                    // This leaves the switch before FieldReadEnd, as no field was opened; the
                    // limits below are still read.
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
                // The writer puts "Min" and "Max" ahead of "Value" but they are asked for after it
                // here, so these reads count on lookup by name, not on file order.
                property->SetLimits(mFile->FieldReadNamedD("Min", -std::numeric_limits<double>::infinity()),
                                    mFile->FieldReadNamedD("Max", std::numeric_limits<double>::infinity()));
            }
            mFile->FieldReadBlockEnd();
        }
        // Pairs with the FieldReadBegin in the loop condition, so it must run even when the field
        // has no block.
        mFile->FieldReadEnd();
    }
}
} // namespace vyxplugins_200602
