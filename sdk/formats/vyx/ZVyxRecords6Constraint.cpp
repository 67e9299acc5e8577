// Constraint records of a VYX 6 file, written and read: the record with its properties, the
// parent constraint's first-source offsets, and the constraint's relation record. The sources and
// the constrained object travel as connections.
#include "sdk/character/ZVyxCharacter.h"
#include "sdk/character/ZVyxConstraint.h"
#include "sdk/character/ZVyxConstraintParent.h"
#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/formats/vyx/ZVyxRecords6.h"
#include "sdk/formats/vyx/ZVyxReader6.h"
#include "sdk/formats/vyx/ZVyxWriter6.h"
#include "sdk/io/IVyxObject.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include <cstring>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// The order carries meaning: GetConstraintTypeFromName returns the position plus one as the
// constraint type, so moving or inserting a name changes the type that a record is read as.
constexpr const char* kConstraintTypeNames[] = {"Position From Positions", "Rotation From Rotations",
                                                "Scale From Scales",       "Parent-Child",
                                                "Single Chain IK",         "Aim",
                                                "Character"};

void WriteVectorValues(IVyxObject* file, const ZgeTVector& v)
{
    for (int k = 0; k < 3; ++k)
        file->FieldWriteD(v[k]);
}
} // namespace

int GetConstraintTypeFromName(const char* name)
{
    // An exact match, case included. "Parent-Child" stands at index 3 and gives 4. A null name
    // ends the loop before its first step and gives 0, the answer for an unknown type.
    for (int i = 0; name && i < int(std::size(kConstraintTypeNames)); ++i)
        if (std::strcmp(kConstraintTypeNames[i], name) == 0) return i + 1;
    return 0;
}

// Leaves both the record and its block open, so that the caller can add its own fields after the
// properties. The caller must then end the block first and the record second, as WriteConstraint
// does.
void ZVyxWriterVyx6::WriteObjectRecordHead(const char* kind, ZVyxObject* object)
{
    const ZString typeName = object->GetTypeName();
    mFile->FieldWriteBegin(kind);
    mFile->FieldWriteS(object->GetName());
    mFile->FieldWriteS(typeName);
    mFile->FieldWriteBlockBegin();
    mFile->FieldWriteNamedS("Type", typeName);
    mFile->FieldWriteNamedI("MultiLayer", 0);
    ZDynamicArrayTemplate<ZProperty*> properties(16);
    object->GetPropertyList(properties);
    mFile->WriteProperties(properties);
}

void ZVyxWriterVyx6::WriteConstraint(ZVyxObject* object, ZVyxScene* scene)
{
    auto* constraint = static_cast<ZVyxConstraint*>(object);
    // The file names the sources as they are called now.
    constraint->RenameSourceProperties();
    WriteObjectRecordHead("Constraint", object);
    if (constraint->GetConstraintType() == eConstraintCharacter)
        WriteCharacter(static_cast<ZVyxCharacter*>(constraint), scene);
    else if (constraint->GetConstraintType() == eConstraintParent)
    {
        auto* parent = static_cast<ZVyxConstraintParent*>(constraint);
        // Without a first source neither the version nor the offsets are written. The reader then
        // falls back to version 100 and looks for no offsets.
        if (ZVyxObject* first = parent->GetSource(0))
        {
            mFile->FieldWriteNamedI("Version", 101);
            // Nine numbers in a row: three of rotation, three of translation and three zeros.
            // ReadConstraint takes the first six by position, so rotation has to stay in front.
            mFile->FieldWriteBegin("Offset");
            WriteVectorValues(mFile, parent->GetRotationOffset(first));
            WriteVectorValues(mFile, parent->GetTranslationOffset(first));
            WriteVectorValues(mFile, ZgeTVector(0.0, 0.0, 0.0, 0.0));
            mFile->FieldWriteEnd();
        }
    }
    // Closes what WriteObjectRecordHead opened, for each of the constraint types above, characters
    // included.
    mFile->FieldWriteBlockEnd();
    mFile->FieldWriteEnd();
}

void ZVyxWriterVyx6::WriteConstraintRelations(ZVyxObject* constraint)
{
    mFile->FieldWriteBegin("Constraint");
    mFile->FieldWriteS(constraint->GetName());
    mFile->FieldWriteS(constraint->GetTypeName());
    mFile->FieldWriteBlockBegin();
    mFile->FieldWriteBlockEnd();
    mFile->FieldWriteEnd();
}

bool ZVyxReaderVyx6::ReadConstraint(ZVyxConstraint* constraint)
{
    // Null options let constraints through. A false result tells ReadConstraintObject to destroy
    // the constraint and skip the record.
    if (mOptions && !mOptions->GetOption(ZStreamOptionsVyx::eConstraints)) return false;
    ReadObjectProperties(constraint);
    if (constraint->GetConstraintType() == eConstraintParent && mFile->FieldReadNamedI("Version", 100) == 101)
    {
        // The first source's offsets: the first ".Offset R" property in property order.
        ZDynamicArrayTemplate<ZProperty*> properties(16);
        constraint->GetPropertyList(properties);
        ZProperty* rotation = nullptr;
        for (int i = 0; !rotation && i < properties.GetCount(); ++i)
            if (properties[i] && std::strstr(properties[i]->GetName(), ".Offset R")) rotation = properties[i];
        // Offsets are read only if there is a property to take them, since the translation
        // property is found through the rotation property's name.
        if (rotation && mFile->FieldReadBegin("Offset"))
        {
            double offsets[6] = {0, 0, 0, 0, 0, 0};
            mFile->FieldReadDoubles(offsets, 6);
            mFile->FieldReadEnd();
            const char* name = rotation->GetName();
            // The source's part of the property name. For "Box.Offset R" the match begins 3
            // characters in, so the base is "Box" and the partner looked up is "Box.Offset T".
            const ZString base(name, int(std::strstr(name, ".Offset R") - name));
            rotation->SetValueAsDoubles(offsets);
            if (ZProperty* translation = constraint->GetPropertyHandler()->FindProperty((base + ".Offset T").Buffer()))
                translation->SetValueAsDoubles(offsets + 3);
        }
        // Bound a second time, because ReadObjectProperties did its binding before the offsets
        // were set.
        BindObjectProperties(constraint);
    }
    return true;
}

void ZVyxReaderVyx6::ReadObjectProperties(ZVyxTakeNodeContainer* object)
{
    ZDynamicArrayTemplate<ZProperty*> properties(16);
    object->GetPropertyList(properties);
    mFile->ReadProperties(properties, object->GetPropertyHandler());
    BindObjectProperties(object);
}

void ZVyxReaderVyx6::BindObjectProperties(ZVyxTakeNodeContainer* object)
{
    object->InitTakeNodeChannels(object->GetCurrentTakeNode());
    object->CreatePropertyHandles();
}

void ZVyxReaderVyx6::ReadConstraintObject(ZVyxScene* scene, const char* name, const char* typeName)
{
    const int type = GetConstraintTypeFromName(typeName);
    if (type == eConstraintCharacter)
    {
        ReadCharacterObject(scene, name);
        return;
    }
    if (type == 0)
    {
        Warn("Constraint record of an unknown type skipped", name);
        SkipRecord(name);
        return;
    }
    auto* constraint = static_cast<ZVyxConstraint*>(mManager->CreateConstraint(name, type));
    if (!constraint) return;
    // The scene is tried only after a successful read. If either step fails the scene does not
    // hold the constraint, so it is destroyed here.
    if (!ReadConstraint(constraint) || !scene->AddConstraint(constraint))
    {
        mManager->DestroyObject(constraint);
        SkipRecord(name);
        return;
    }
    // Registered last, so that the name never leads to a constraint that the failure branch has
    // destroyed.
    Register(name, constraint);
}
} // namespace vyxplugins_200602
