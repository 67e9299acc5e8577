// An object of many properties answers look-ups by name from a table it keeps: every change of
// the list or of a name must leave it answering as a walk of the list would.
#include "ObjectTestSupport.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace objtest;

namespace
{
using ZPropertyNameIndexTest = ObjectModelTest;

// Many properties, filed by name (looked up often enough), and two declared ones it can make
// later, at the front.
class Filed : public ZObject
{
public:
    ZPropertyTemplate<double> mDeclared[2];
    Filed()
    {
        static_assert(40 >= kNamesFiledFrom);
        for (int i = 0; i < 40; ++i)
            Make(("P" + std::to_string(i)).c_str());
        for (int i = 0; i < kLookupsBeforeFiling; ++i)
            FindProperty("P0");
    }
    ~Filed() override { TearDown(); }
    ZProperty* Make(const char* name)
    {
        return CreateProperty(name, ePropertyTypeInt, nullptr, false, false, nullptr, false);
    }
    // The declared ones, named as given, made at the next look at the list.
    void Declare(const char* first, const char* second)
    {
        mNames[0] = first;
        mNames[1] = second;
        DeferProperties();
    }
    void MakeDeferredProperties() override
    {
        for (int i = 0; i < 2; ++i)
        {
            mDeclared[i].Bind(mNames[i], this, nullptr, nullptr);
            InsertDeclaredProperty(i, &mDeclared[i]);
        }
    }

private:
    const char* mNames[2] = {"", ""};
};

// The first property of the name in the list's order, as a walk finds it.
ZProperty* WalkFor(ZObject& object, const char* name)
{
    for (int i = 0; i < object.GetPropertyCount(); ++i)
        if (std::strcmp(object.GetProperty(i)->GetName(), name) == 0) return object.GetProperty(i);
    return nullptr;
}

TEST_F(ZPropertyNameIndexTest, LookUpsAndClashNumbersFollowEveryChange)
{
    struct Case
    {
        const char* what;
        std::function<void(Filed&)> change;
        std::vector<const char*> names; // looked up after the change (besides every listed one)
        const char* clashing;           // made after the change
        const char* made;               // the name it gets
    };
    const Case cases[] = {
        {"a clash is numbered from 0", [](Filed&) {}, {"P5", "P40"}, "P5", "P5 0"},
        {"numbers already taken are skipped",
         [](Filed& o)
         {
             for (const char* n : {"P5 0", "P5 1", "P5 3"})
                 o.Make(n);
         },
         {"P5 0", "P5 2"},
         "P5",
         "P5 2"},
        {"a number freed by a removal is taken again",
         [](Filed& o)
         {
             for (const char* n : {"P5 0", "P5 1", "P5 2"})
                 o.Make(n);
             o.DestroyPropertyByPointer(o.FindProperty("P5 1"));
         },
         {"P5 1", "P5 2", "P39"},
         "P5",
         "P5 1"},
        {"more than a few numbers taken",
         [](Filed& o)
         {
             for (int i = 0; i < 12; ++i)
                 if (i != 10) o.Make(("P5 " + std::to_string(i)).c_str());
         },
         {"P5 9", "P5 10", "P5 11"},
         "P5",
         "P5 10"},
        {"removing the first of a name leaves the next",
         [](Filed& o)
         {
             o.GetProperty(30)->SetName("P3", false); // a second P3, later in the list
             o.DestroyPropertyByPointer(o.GetProperty(3));
         },
         {"P3", "P30"},
         "P3",
         "P3 0"},
        {"removing from the middle moves the later ones",
         [](Filed& o)
         {
             for (int i = 10; i < 20; ++i)
                 o.DestroyPropertyByPointer(o.FindProperty(("P" + std::to_string(i)).c_str()));
         },
         {"P9", "P15", "P20", "P39"},
         "P20",
         "P20 0"},
        {"a rename leaves the old name free and takes the new",
         [](Filed& o) { o.FindProperty("P7")->SetName("Q", false); },
         {"P7", "Q"},
         "P7",
         "P7"},
        {"a rename to a name held earlier does not hide the earlier",
         [](Filed& o) { o.FindProperty("P20")->SetName("P2", false); },
         {"P2", "P20"},
         "P2",
         "P2 0"},
        {"a rename to a name held later finds the renamed one",
         [](Filed& o) { o.FindProperty("P2")->SetName("P20", false); },
         {"P2", "P20"},
         "P20",
         "P20 0"},
        {"a unique rename numbers from 1",
         [](Filed& o) { o.FindProperty("P8")->SetName("P9", true); },
         {"P8", "P9", "P9 1"},
         "P9",
         "P9 0"},
        {"a declared property made late comes first",
         [](Filed& o)
         {
             o.FindProperty("P0"); // filed before the declared ones are made
             o.Declare("P33", "D");
         },
         {"P33", "D", "P0"},
         "D",
         "D 0"},
        {"a declared property renamed by its owner's type",
         [](Filed& o)
         {
             o.Declare("A", "B");
             o.FindProperty("A");
             o.mDeclared[1].SetNameAndType("P1", ePropertyTypeObject);
         },
         {"B", "P1"},
         "B",
         "B"},
        {"a property re-listed after removal",
         [](Filed& o)
         {
             ZProperty* p = o.FindProperty("P4");
             o.RemoveProperty(o.IndexOfProperty(p));
             o.AddProperty(p); // now last
         },
         {"P4", "P5"},
         "P4",
         "P4 0"},
        {"many added after the first look-up",
         [](Filed& o)
         {
             o.FindProperty("P0");
             for (int i = 0; i < 100; ++i)
                 o.Make(("N" + std::to_string(i % 50)).c_str());
         },
         {"N0", "N0 0", "N49 0", "N50"},
         "N0",
         "N0 1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Filed object;
        c.change(object);
        for (int i = 0; i < object.GetPropertyCount(); ++i)
        {
            const char* name = object.GetProperty(i)->GetName();
            EXPECT_EQ(object.FindProperty(name), WalkFor(object, name)) << name;
        }
        for (const char* name : c.names)
            EXPECT_EQ(object.FindProperty(name), WalkFor(object, name)) << name;
        const int count = object.GetPropertyCount();
        ZProperty* made = object.Make(c.clashing);
        ASSERT_NE(made, nullptr);
        EXPECT_STREQ(made->GetName(), c.made);
        EXPECT_EQ(object.GetProperty(count), made);
        EXPECT_EQ(object.FindProperty(c.made), WalkFor(object, c.made));
    }
}
} // namespace
