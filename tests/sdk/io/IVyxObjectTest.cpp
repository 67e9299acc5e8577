// The object registry and the property blocks of IVyxObject: golden "Properties60" lines laid by
// hand, the legacy "Properties" block, and write-then-read round trips.
#include "sdk/io/IVyxObject.h"
#include "sdk/base/ZStringList.h"
#include "sdk/object/ZDataType.h"
#include "sdk/object/ZProperty.h"
#include "sdk/object/ZPropertyType.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace vyxplugins_200602;
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// An object with properties that the tests fill; destroyed with its properties.
struct Owner
{
    Owner() : object(ZObject::Create("Owner")) {}
    ~Owner() { object->Destroy(); }
    // With no dataType a null data type is passed on, and the written line then names the plain
    // type: "Whole" gives "int", while "Count" with "Integer" gives "Integer". The animatable and
    // user arguments show up later as the letters A and U in the flags of the line.
    ZProperty* Add(const char* name, int type, const char* dataType = nullptr, bool animatable = false,
                   bool user = false)
    {
        ZDataType* dt = dataType ? ZDataType::FindByName(dataType) : nullptr;
        return object->CreateProperty(name, type, dt, animatable, user, nullptr, false);
    }
    // The list is a snapshot in the object's own order. Properties that a later read creates on
    // the object are not in it, so the tests look those up with FindProperty.
    ZDynamicArrayTemplate<ZProperty*> List()
    {
        ZDynamicArrayTemplate<ZProperty*> list(16);
        for (int i = 0; i < object->GetPropertyCount(); ++i)
            list.Add(object->GetProperty(i));
        return list;
    }
    ZObject* object;
};

// An IVyxObject written into memory; the text of an ASCII file, or the bytes to read back.
struct MemoryFile
{
    // The buffer has a fixed 65536 bytes, and its full size is handed to the writer as the room it
    // has.
    explicit MemoryFile(bool binary = false) : buffer(1 << 16), binary(binary) {}
    // The file is created over the buffer, filled by the callback and closed, and only then is the
    // written size taken, so that it counts what closing adds. If the creation fails, fill is not
    // called and size keeps its old value.
    bool Write(const std::function<void(IVyxObject&)>& fill, bool legacy = false)
    {
        IVyxObject file;
        // The flag has to be set before fill runs, since WriteProperties chooses between the
        // "Properties" and "Properties60" blocks by it.
        file.SetLegacyProperties(legacy);
        if (!file.FileCreateMemory(buffer.data(), buffer.size(), binary, false, nullptr)) return false;
        fill(file);
        bool ok = file.FileClose();
        size = size_t(file.GetWrittenSize());
        return ok;
    }
    // The reader is given only the written bytes, not the whole buffer. It gets a pointer into
    // this object, so the MemoryFile has to stay alive and unchanged while the file is open.
    bool Open(IVyxObject& file) { return file.FileOpen(buffer.data(), size, true, true, nullptr); }
    std::string Text() const { return std::string(buffer.data(), size); }
    std::vector<char> buffer;
    // Stays 0 until a Write has closed its file; Text and Open both rely on it to leave out the
    // unused tail of the buffer.
    size_t size = 0;
    bool binary;
};
} // namespace

TEST(IVyxObjectProperties, WritesOneGoldenLinePerPropertyType)
{
    Owner owner;
    ZProperty* intensity = owner.Add("Intensity", ePropertyTypeDouble, "Number", true);
    intensity->SetValueAsDouble(100.0);
    // An animatable property has "A" in its flags and the animated state adds the "+", hence "A+"
    // here and no plus for "Count" and "Mode".
    intensity->ModifyFlag(ZProperty::kStateAnimated, true);
    ZProperty* count = owner.Add("Count", ePropertyTypeInt, "Integer", true, true);
    count->SetValueAsDouble(3.0);
    // Limits follow the value on the line, lower one first: value 3 with limits 0 and 10 becomes
    // 3,0,10.
    count->SetLimits(0.0, 10.0);
    ZProperty* mode = owner.Add("Mode", ePropertyTypeEnum, "Enum", true, true);
    // The names are kept as one text joined by "~", and the line has the number 2 first and this
    // text after it.
    mode->GetEnumList(true)->SetText("Off~Low~High");
    mode->SetValueAsDouble(2.0);
    // The fraction is cut off towards zero: -7.9 is written as -7, where rounding down or to
    // nearest would give -8.
    owner.Add("Whole", ePropertyTypeInt)->SetValueAsDouble(-7.9);
    owner.Add("Flag", ePropertyTypeBool)->SetValueAsDouble(1.0);
    owner.Add("Ratio", ePropertyTypeDouble)->SetValueAsDouble(0.5);
    owner.Add("Label", ePropertyTypeString)->SetValueFromText("abc");
    const double v[3] = {1.0, -2.0, 3.5};
    owner.Add("Offset", ePropertyTypeVector3D)->SetValueAsDoubles(v);
    owner.Add("Tint", ePropertyTypeColorRGB)->SetValueAsDoubles(v);
    // An object property has no value to write, so its line ends right after the empty flags, with
    // no comma behind them.
    owner.Add("Target", ePropertyTypeObject);
    owner.Add("Hidden", ePropertyTypeInt)->ModifyFlag(ZProperty::kStateNotSaved, true);
    auto list = owner.List();

    MemoryFile memory;
    ASSERT_TRUE(memory.Write([&](IVyxObject& file) { file.WriteProperties(list); }));
    const std::string text = memory.Text();
    const char* const lines[] = {
        "Properties60:  {\n",
        "    Property: \"Intensity\", \"Number\", \"A+\",100\n",
        "    Property: \"Count\", \"Integer\", \"AU\",3,0,10\n",
        "    Property: \"Mode\", \"Enum\", \"AU\",2, \"Off~Low~High\"\n",
        "    Property: \"Whole\", \"int\", \"\",-7\n",
        "    Property: \"Flag\", \"bool\", \"\",1\n",
        "    Property: \"Ratio\", \"double\", \"\",0.5\n",
        "    Property: \"Label\", \"ZString\", \"\", \"abc\"\n",
        "    Property: \"Offset\", \"Vector3D\", \"\",1,-2,3.5\n",
        "    Property: \"Tint\", \"ColorRGB\", \"\",1,-2,3.5\n",
        "    Property: \"Target\", \"object\", \"\"\n",
    };
    // Each search starts where the last line was found, so the lines must come in the order in
    // which the properties were added. A line that is missing leaves the place as it was, and the
    // lines after it are still checked.
    size_t at = 0;
    for (const char* line : lines)
    {
        size_t found = text.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << "\n" << text;
        if (found != std::string::npos) at = found;
    }
    EXPECT_EQ(text.find("Hidden"), std::string::npos) << "a not-saved property is skipped";
}

TEST(IVyxObjectProperties, LegacyBlockHoldsVersionAndOneFieldPerStaticProperty)
{
    Owner owner;
    owner.Add("Size", ePropertyTypeDouble)->SetValueAsDouble(100.0);
    owner.Add("Show", ePropertyTypeBool)->SetValueAsDouble(1.0);
    // Being animatable keeps this property out of the legacy block, just as the not-saved flag
    // keeps out "Kept".
    owner.Add("Anim", ePropertyTypeDouble, "Number", true);
    owner.Add("Kept", ePropertyTypeInt)->ModifyFlag(ZProperty::kStateNotSaved, true);
    auto list = owner.List();
    MemoryFile memory;
    ASSERT_TRUE(memory.Write([&](IVyxObject& file) { file.WriteProperties(list); }, true));
    const std::string text = memory.Text();
    // The expected text is one unbroken piece from the block's opening to its closing brace, so a
    // field for "Anim" or "Kept" between or after the others would make the search fail. "Version"
    // comes first, and the 100 on the "Size" line is the property's value, not a version.
    EXPECT_NE(text.find("Properties:  {\n"
                        "    Version: 100\n"
                        "    Size: 100\n"
                        "    Show: 1\n"
                        "}\n"),
              std::string::npos)
        << text;
}

TEST(IVyxObjectProperties, RoundTripCreatesMissingPropertiesOnTheOwner)
{
    // Both encodings have to bring back the same names, flags, limits and values.
    for (bool binary : {false, true})
    {
        Owner source;
        ZProperty* intensity = source.Add("Intensity", ePropertyTypeDouble, "Number", true);
        intensity->SetValueAsDouble(42.0);
        intensity->ModifyFlag(ZProperty::kStateAnimated, true);
        ZProperty* count = source.Add("Count", ePropertyTypeInt, "Integer", true, true);
        count->SetValueAsDouble(7.0);
        // The value 7 lies outside the limits -5 to 5 on purpose of the check below: it comes back
        // as 7, so neither the writing nor the reading clamps it.
        count->SetLimits(-5.0, 5.0);
        ZProperty* mode = source.Add("Mode", ePropertyTypeEnum, "Enum", true, true);
        mode->GetEnumList(true)->SetText("A~B");
        mode->SetValueAsDouble(1.0);
        const double v[3] = {0.25, 0.5, 0.75};
        source.Add("Tint", ePropertyTypeColorRGB)->SetValueAsDoubles(v);
        source.Add("Label", ePropertyTypeString)->SetValueFromText("text here");
        auto list = source.List();
        MemoryFile memory(binary);
        ASSERT_TRUE(memory.Write([&](IVyxObject& file) { file.WriteProperties(list); }));

        Owner target;
        // "Tint" is the one property that exists before the read. It is therefore in the list
        // passed to ReadProperties and takes its value in place, while the other four have to be
        // created on target.object.
        ZProperty* existing = target.Add("Tint", ePropertyTypeColorRGB);
        IVyxObject file;
        ASSERT_TRUE(memory.Open(file));
        EXPECT_TRUE(file.ReadProperties(target.List(), target.object));
        ZProperty* readIntensity = target.object->FindProperty("Intensity");
        ASSERT_NE(readIntensity, nullptr);
        EXPECT_EQ(readIntensity->GetValueAsDouble(), 42.0);
        EXPECT_TRUE(readIntensity->IsAnimated());
        EXPECT_TRUE(readIntensity->IsAnimatable());
        EXPECT_TRUE(readIntensity->IsUndeclared()) << "created for a line without U";
        ZProperty* readCount = target.object->FindProperty("Count");
        ASSERT_NE(readCount, nullptr);
        EXPECT_EQ(readCount->GetValueAsInt(), 7);
        // The "U" in the flags "AU" makes the created property a user property, in contrast to
        // "Intensity", whose flags are "A+".
        EXPECT_TRUE(readCount->IsUserProperty());
        EXPECT_EQ(readCount->GetLowerLimit(), -5.0);
        EXPECT_EQ(readCount->GetUpperLimit(), 5.0);
        ZProperty* readMode = target.object->FindProperty("Mode");
        ASSERT_NE(readMode, nullptr);
        ZString names;
        // False is passed here so that the test only asks for the list that reading the line has
        // left; the writing side passes true before it sets the text.
        ASSERT_NE(readMode->GetEnumList(false), nullptr);
        readMode->GetEnumList(false)->GetText(names);
        EXPECT_STREQ(names.Buffer(), "A~B");
        double tint[3] = {};
        existing->GetValueAsDoubles(tint);
        EXPECT_EQ(tint[2], 0.75) << "an existing property takes the value";
        ZProperty* label = target.object->FindProperty("Label");
        ASSERT_NE(label, nullptr);
        EXPECT_STREQ(label->GetValueAsText().Buffer(), "text here");
        // The line for "Tint" must not also create a second property under a numbered name.
        EXPECT_EQ(target.object->FindProperty("Tint 0"), nullptr);
        file.FileClose();
    }
}

TEST(IVyxObjectProperties, ReadsTheOlderFormInSortedNameOrderAndSkipsUnknownWithoutOwner)
{
    // In the older form the field itself is named after the property and holds type, flags and
    // value. In the newer form each field is called "Property" and the name is its first value.
    MemoryFile memory;
    ASSERT_TRUE(memory.Write([](IVyxObject& file) {
        file.FieldWriteBegin("Properties60");
        file.FieldWriteBlockBegin();
        file.FieldWriteBegin("Zeta");
        file.FieldWriteS("int");
        file.FieldWriteS("");
        file.FieldWriteI(5);
        file.FieldWriteEnd();
        file.FieldWriteBegin("Alpha");
        file.FieldWriteS("double");
        file.FieldWriteS("");
        file.FieldWriteD(2.5);
        file.FieldWriteEnd();
        file.FieldWriteBlockEnd();
        file.FieldWriteEnd();
    }));
    Owner target;
    ZProperty* zeta = target.Add("Zeta", ePropertyTypeInt);
    IVyxObject file;
    ASSERT_TRUE(memory.Open(file));
    // With no owner the line for "Alpha" has nowhere to go. It is passed over without making the
    // read fail, and "Zeta" still gets its 5.
    EXPECT_TRUE(file.ReadProperties(target.List(), nullptr));
    EXPECT_EQ(zeta->GetValueAsInt(), 5);
    EXPECT_EQ(target.object->FindProperty("Alpha"), nullptr) << "no owner to create it";
    file.FileClose();
}

TEST(IVyxObjectProperties, LegacyBlockOfVersion99IsSkipped)
{
    // The two versions lie on either side of the boundary: 99 leaves the block unread, 100 is the
    // first one here whose values are taken.
    for (int version : {99, 100})
    {
        MemoryFile memory;
        ASSERT_TRUE(memory.Write([&](IVyxObject& file) {
            file.FieldWriteBegin("Properties");
            file.FieldWriteBlockBegin();
            file.FieldWriteNamedI("Version", version);
            file.FieldWriteNamedD("Size", 12.0);
            file.FieldWriteBlockEnd();
            file.FieldWriteEnd();
        }));
        Owner target;
        ZProperty* size = target.Add("Size", ePropertyTypeDouble);
        // The start value differs from the 12 in the file, so the result shows whether the block
        // was read: 1 after version 99, 12 after version 100. ReadProperties returns true in both
        // cases.
        size->SetValueAsDouble(1.0);
        IVyxObject file;
        ASSERT_TRUE(memory.Open(file));
        // For reading, the flag may be set after the file is open, but it has to be there before
        // ReadProperties looks for the block.
        file.SetLegacyProperties(true);
        EXPECT_TRUE(file.ReadProperties(target.List(), target.object));
        EXPECT_EQ(size->GetValueAsDouble(), version == 99 ? 1.0 : 12.0) << version;
        file.FileClose();
    }
}

TEST(IVyxObjectRegistry, SuffixIsDroppedAndNamesCompareExactly)
{
    IVyxObject file;
    int cube = 0, other = 0;
    // The name has "::", so the part from the first "&" on is dropped, and the object is filed as
    // "Model::Cube". FindObject treats its argument the same way, which is why the look-ups with
    // and without the suffix both find it.
    file.RegisterObject("Model::Cube&abc&", &cube);
    EXPECT_EQ(file.FindObject("Model::Cube"), &cube);
    EXPECT_EQ(file.FindObject("Model::Cube&abc&"), &cube);
    EXPECT_EQ(file.FindObject("Model::cube"), nullptr);
    file.RegisterObject("Name&abc&", &other); // no "::": kept as it is
    EXPECT_EQ(file.FindObject("Name&abc&"), &other);
    EXPECT_EQ(file.FindObject("Name"), nullptr);
    // Removal goes by the object's address and not by its name. Only the entry "Name&abc&" is
    // left, which gives the count of 1.
    file.UnregisterObject(&cube);
    EXPECT_EQ(file.FindObject("Model::Cube"), nullptr);
    EXPECT_EQ(file.GetRegisteredCount(), 1);
}

TEST(IVyxObjectRegistry, HandlesAreKeptOncePerName)
{
    ASSERT_TRUE(InitObjectModel()); // the pool of weak handles
    IVyxObject file;
    ZObject* object = ZObject::Create("Thing");
    IVyxObject::HandleRecord* first = file.RegisterHandle("Model::Thing", object);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->mHandle.Get(), object);
    // A second call with the same name gives back the existing record, even when it comes with a
    // null object, so a count of records is a count of names.
    EXPECT_EQ(file.RegisterHandle("Model::Thing", nullptr), first);
    // A name without an object gets a record too; its handle is simply empty.
    EXPECT_EQ(file.RegisterHandle("Model::None", nullptr)->mHandle.Get(), nullptr);
    object->Destroy();
    // The record belongs to the file and outlives the object, so first can still be used here.
    EXPECT_EQ(first->mHandle.Get(), nullptr) << "a weak handle";
}

TEST(IVyxObjectProperties, TypeNamesMapBothWays)
{
    EXPECT_STREQ(IVyxObject::GetPropertyTypeText(7), "ZTime");
    EXPECT_STREQ(IVyxObject::GetPropertyTypeText(17), "Reference");
    EXPECT_EQ(IVyxObject::GetPropertyTypeCode("ColorRGBA"), 15);
    // The comparison is exact, so a wrong case counts as an unknown name. Unknown names give 0,
    // which callers can test for.
    EXPECT_EQ(IVyxObject::GetPropertyTypeCode("colorrgba"), 0);
    EXPECT_EQ(IVyxObject::GetPropertyTypeCode("nonsense"), 0);
}

// A text property that only holds a pointer still reads its value once the file that gave it
// is closed and its buffers reused.
TEST(IVyxObjectProperties, ATextPointerPropertyKeepsItsOwnCopy)
{
    MemoryFile memory;
    ASSERT_TRUE(memory.Write([](IVyxObject& file) {
        file.FieldWriteBegin("Properties60");
        file.FieldWriteBlockBegin();
        // The second text is longer than the first and is read after it, so a pointer kept into a
        // reading buffer would no longer show the first path.
        for (const char* text : {"first/path.tif", "a much longer second text that takes the buffer over"})
        {
            file.FieldWriteBegin("Property");
            // The first letter tells the two texts apart: "first/path.tif" goes to "Path", the
            // other one to "Other", which the target does not have.
            file.FieldWriteS(text[0] == 'f' ? "Path" : "Other");
            file.FieldWriteS("charptr");
            file.FieldWriteS("");
            file.FieldWriteS(text);
            file.FieldWriteEnd();
        }
        file.FieldWriteBlockEnd();
        file.FieldWriteEnd();
    }));
    Owner target;
    auto* path = new ZPropertyTemplate<char*>(target.object, "Path"); // the owner destroys it
    {
        // The inner scope ends the life of the reader before the value is looked at, so the
        // property can't lean on anything the file owned.
        IVyxObject file;
        ASSERT_TRUE(memory.Open(file));
        EXPECT_TRUE(file.ReadProperties(target.List(), nullptr));
        file.FileClose();
    }
    // Overwriting the source bytes makes a pointer kept into this buffer show up as a run of "x"
    // instead of the path.
    std::fill(memory.buffer.begin(), memory.buffer.end(), 'x');
    EXPECT_STREQ(path->GetValueAsText().Buffer(), "first/path.tif");
    // The argument is the property's own text. An implementation that freed the old text before
    // copying the new one would read freed memory here.
    path->Set(path->Get()); // set to its own value
    EXPECT_STREQ(path->Get(), "first/path.tif");
}

// The name index keeps a walk's answers: the first of a name in the list's order, every one of a
// name in that order, nothing for a name held only as a prefix or not at all; nulls are skipped.
// Filed, or walked for a few look-ups.
TEST(IVyxObjectProperties, NameIndexAnswersAsAWalkOfTheList)
{
    // Three owners let one list hold three properties of the same name.
    Owner first, second, third;
    ZProperty* tintA = first.Add("Tint", ePropertyTypeDouble);
    ZProperty* tint2 = first.Add("Tint2", ePropertyTypeDouble);
    ZProperty* alpha = first.Add("Alpha", ePropertyTypeDouble);
    ZProperty* tintB = second.Add("Tint", ePropertyTypeDouble);
    ZProperty* tintC = third.Add("Tint", ePropertyTypeDouble);
    ZDynamicArrayTemplate<ZProperty*> list(16);
    // The places matter below: "Tint2" is 0, "Tint" is 1, 4 and 5, the null is 2 and "Alpha" is 3.
    // The longer name stands before "Tint", so a comparison of prefixes would find the wrong one
    // first.
    for (ZProperty* p : {tint2, tintA, static_cast<ZProperty*>(nullptr), alpha, tintB, tintC})
        list.Add(p);
    for (int lookups : {-1, ZPropertiesByName::kWalkedLookups})
    {
    SCOPED_TRACE(lookups);
    const ZPropertiesByName index(list, lookups);
    const struct
    {
        const char* name;
        std::vector<ZProperty*> all; // in the list's order
    } rows[] = {{"Tint", {tintA, tintB, tintC}}, {"Tint2", {tint2}}, {"Alpha", {alpha}}, {"Tin", {}}, {"tint", {}}, {"", {}}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        std::vector<ZProperty*> found;
        index.ForEachNamed(row.name, [&](ZProperty* p) { found.push_back(p); });
        EXPECT_EQ(found, row.all);
        EXPECT_EQ(index.FindFirst(row.name), row.all.empty() ? nullptr : row.all.front());
        // From every place (before, inside and past the list; on the second "Tint" too) the
        // same property, the place moved past it.
        for (int from = -1; from <= list.GetCount(); ++from)
        {
            // The start is a hint and not a lower bound. Asked for "Tint" from 5, where the third
            // one stands, the index still gives the one at 1 and sets next to 2. If nothing is
            // found, next keeps the value it came with.
            int next = from;
            ZProperty* property = index.FindFirstFrom(row.name, &next);
            EXPECT_EQ(property, row.all.empty() ? nullptr : row.all.front()) << from;
            EXPECT_EQ(next, property ? list.Find(property) + 1 : from) << from;
        }
    }
    }
}

// A line whose name two properties of the list share sets the first of them only.
TEST(IVyxObjectProperties, ALineSetsTheFirstPropertyOfItsNameInTheList)
{
    for (bool binary : {false, true})
    {
        MemoryFile memory(binary);
        Owner source;
        source.Add("Tint", ePropertyTypeDouble)->SetValueAsDouble(3.5);
        auto written = source.List();
        ASSERT_TRUE(memory.Write([&](IVyxObject& file) { file.WriteProperties(written); }));
        Owner first, second;
        ZProperty* a = first.Add("Tint", ePropertyTypeDouble);
        ZProperty* b = second.Add("Tint", ePropertyTypeDouble);
        ZDynamicArrayTemplate<ZProperty*> list(16);
        // The order of these two calls decides the outcome: a is first and takes 3.5, b has the
        // same name but keeps its initial 0.
        list.Add(a);
        list.Add(b);
        IVyxObject file;
        ASSERT_TRUE(memory.Open(file));
        EXPECT_TRUE(file.ReadProperties(list, nullptr));
        EXPECT_EQ(a->GetValueAsDouble(), 3.5) << binary;
        EXPECT_EQ(b->GetValueAsDouble(), 0.0) << binary;
        file.FileClose();
    }
}

// Plain lines keep their heads between blocks while a place of the list keeps its name and type;
// a line that changes there (shorter, longer, other type, a "::" name, a name too long to keep)
// is written as itself, in either encoding.
TEST(IVyxObjectProperties, PlainLinesChangingBetweenBlocksReadBackAsWritten)
{
    using Plain = IVyxObject::PlainProperty;
    // The blocks below keep only pointers into longName and name63, so both strings have to live
    // as long as the blocks do.
    const std::string longName(70, 'L');
    const std::string name63(63, 'M');
    // Read it by place, down the blocks. The first name goes from 15 letters to 14, to 16 and back
    // to 15, so a kept head that is too long or too short would show. The second keeps its name
    // but turns from double to int, then stays the same. The third has "::" and changes its name
    // in the third block. The fourth goes from 70 letters to 63, then repeats. The last block has
    // fewer lines than those before it.
    const std::vector<std::vector<Plain>> blocks = {
        {{"Lcl Translation", ePropertyTypeVector3D, {1, 2, 3, 0}}, {"Visibility", ePropertyTypeDouble, {0.5}},
         {"Model::Name", ePropertyTypeInt, {4}}, {longName.c_str(), ePropertyTypeBool, {1}}},
        {{"Lcl Translatio", ePropertyTypeVector3D, {4, 5, 6, 0}}, {"Visibility", ePropertyTypeInt, {2}},
         {"Model::Name", ePropertyTypeInt, {5}}, {name63.c_str(), ePropertyTypeBool, {0}}},
        {{"Lcl Translation2", ePropertyTypeVector3D, {7, 8, 9, 0}}, {"Visibility", ePropertyTypeInt, {3}},
         {"Model::Other", ePropertyTypeInt, {6}}, {name63.c_str(), ePropertyTypeBool, {1}}},
        {{"Lcl Translation", ePropertyTypeVector3D, {1, 2, 3, 0}}},
    };
    for (bool binary : {false, true})
    {
        MemoryFile memory(binary);
        // An empty list of properties, so that WriteProperties writes the plain lines and nothing
        // else.
        const ZDynamicArrayTemplate<ZProperty*> none(4);
        ASSERT_TRUE(memory.Write([&](IVyxObject& file) {
            // All blocks go through the same file object, since the heads it keeps from one block
            // to the next are what is tested.
            for (const std::vector<Plain>& lines : blocks)
            {
                file.FieldWriteBegin("Block");
                file.FieldWriteBlockBegin();
                file.WriteProperties(lines.data(), int(lines.size()), none);
                file.FieldWriteBlockEnd();
                file.FieldWriteEnd();
            }
        }));
        IVyxObject file;
        ASSERT_TRUE(memory.Open(file));
        for (size_t b = 0; b < blocks.size(); ++b)
        {
            SCOPED_TRACE(testing::Message() << (binary ? "binary" : "ascii") << ", block " << b);
            ASSERT_TRUE(file.FieldReadBegin("Block", int(b)));
            ASSERT_TRUE(file.FieldReadBlockBegin());
            ASSERT_TRUE(file.FieldReadBegin("Properties60"));
            ASSERT_TRUE(file.FieldReadBlockBegin());
            // The count shows that no line was lost or added, which matters most for the last
            // block with its single line.
            ASSERT_EQ(file.FieldGetInstanceCount("Property"), int(blocks[b].size()));
            for (size_t i = 0; i < blocks[b].size(); ++i)
            {
                const Plain& line = blocks[b][i];
                ASSERT_TRUE(file.FieldReadBegin("Property", int(i)));
                // The reads have to follow the order on the line: name, type, flags, then the
                // values.
                EXPECT_EQ(std::string(file.FieldReadS()), line.mName) << i;
                EXPECT_EQ(std::string(file.FieldReadS()), IVyxObject::GetPropertyTypeText(line.mType)) << i;
                EXPECT_EQ(std::string(file.FieldReadS()), "") << i;
                // Whole numbers and bools are stored as integers and need FieldReadI; the other
                // types here are read as doubles. Only the first value of a line is compared, so a
                // vector is checked by its x alone.
                const bool whole = line.mType == ePropertyTypeInt || line.mType == ePropertyTypeBool;
                EXPECT_EQ(whole ? double(file.FieldReadI()) : file.FieldReadD(), line.mValues[0]) << i;
                file.FieldReadEnd();
            }
            // Four ends match the four begins, innermost first, and bring the reader back to the
            // top level for the next "Block".
            file.FieldReadBlockEnd();
            file.FieldReadEnd();
            file.FieldReadBlockEnd();
            file.FieldReadEnd();
        }
        file.FileClose();
    }
}
