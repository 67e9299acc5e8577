/*
 * Gives nodes and materials short, distinct names for a TSQ file and can put the old names back.
 * RenameForTsq passes every object through one ZRenamingStrategyTSQ, whose two registries hold the
 * cut names already met and the names already issued. ZTsqNamesForSave wraps that call: it stores
 * the names first and restores them in its destructor, so it must live as long as the save.
 */
#include "sdk/formats/tsq/ZTsqNames.h"

#include "sdk/scene/ZVyxMaterial.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxSdkManager.h"

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// Every class prefix dropped: "a::b::c" is c, as the scene will name it.
ZString StripAllPrefixes(const char* name)
{
    ZString text(name ? name : "");
    for (int at = text.Find("::"); at >= 0; at = text.Find("::"))
        text = text.Mid(at + 2);
    return text;
}

// The first bytes of text, at most bytes of them, cut where a UTF-8 character begins.
ZString CutTsqText(const ZString& text, int bytes)
{
    if (text.GetLen() <= bytes) return text;
    const char* b = text.Buffer();
    int cut = bytes < 0 ? 0 : bytes;
    // Bytes of the form 10xxxxxx continue a character. If a two-byte character fills bytes 6 and
    // 7, a cut at 7 moves back to 6 and drops it whole.
    while (cut > 0 && (static_cast<unsigned char>(b[cut]) & 0xC0) == 0x80)
        --cut;
    return text.Left(cut);
}

int DecimalDigits(int value)
{
    int digits = 1;
    for (; value >= 10; value /= 10)
        ++digits;
    return digits;
}
} // namespace

void ZRenamingStrategyTSQ::Clear()
{
    mFirstSeen.Clear();
    mIssued.Clear();
}

bool ZRenamingStrategyTSQ::RenameWithLimit(ZVyxObjectName& name, int limit)
{
    // Three bytes are held back for the number, so 4 is the least limit that leaves one for the
    // name.
    if (limit < 4) limit = 4;
    ZString cut = StripAllPrefixes(name.GetCurrentName());
    // An empty name would be issued as "Name" by the scene; count it under that name.
    if (cut.IsEmpty()) cut = "Name";
    cut = CutTsqText(cut, limit - 3);

    ZRenamingRecord* record = mFirstSeen.FindExact(cut.Buffer());
    // A cut name can be new and still be taken: after two objects called Box have become Box and
    // Box1, one really called Box1 fails the second test and is issued as Box11.
    if (!record && !mIssued.FindExact(cut.Buffer()))
    {
        mFirstSeen.Add(cut.Buffer());
        mIssued.Add(cut.Buffer());
        name.SetCurrentName(cut.Buffer());
        return false;
    }
    if (!record) record = mFirstSeen.Add(cut.Buffer());
    if (!record) return false; // out of memory: the name stays as it was cut
    ZString candidate;
    do
    {
        ++record->mCount;
        // With a limit of 10, counts up to 999 leave the seven bytes of Cylinde whole; 1000 leaves
        // room for six, giving Cylind1000.
        const int room = limit - DecimalDigits(record->mCount);
        candidate = CutTsqText(record->mName, room);
        candidate += record->mCount;
    } while (mIssued.FindExact(candidate.Buffer()));
    mIssued.Add(candidate.Buffer());
    name.SetCurrentName(candidate.Buffer());
    return true;
}

ZString CutTsqName(const char* name, int bytes)
{
    return CutTsqText(GetTsqName(name), bytes);
}

ZString GetTsqName(const char* name)
{
    ZString text(name ? name : "");
    // Only the first prefix goes, unlike in StripAllPrefixes: a::b::c gives b::c.
    const int at = text.Find("::");
    return at >= 0 ? text.Mid(at + 2) : text;
}

void RenameForTsq(ZVyxSdkManager* manager)
{
    if (!manager) return;
    // Nodes and materials share this strategy, so a material whose cut name a node already took is
    // numbered too.
    ZRenamingStrategyTSQ strategy;
    auto rename = [&strategy](ZVyxObject* object, int limit) {
        if (!object) return;
        ZVyxObjectName name(ZString(object->GetName()), ZString(object->GetName()));
        strategy.RenameWithLimit(name, limit);
        object->SetName(name.GetCurrentName(), true);
    };
    for (int i = 0; i < manager->GetNodeCount(); ++i)
        rename(manager->GetNode(i), ZRenamingStrategyTSQ::kObjectLimit);
    for (int i = 0; i < manager->GetMaterialCount(); ++i)
        rename(manager->GetMaterial(i), ZRenamingStrategyTSQ::kMaterialLimit);
}

ZTsqNamesForSave::ZTsqNamesForSave(ZVyxSdkManager* manager)
{
    if (!manager) return;
    for (int i = 0; i < manager->GetNodeCount(); ++i)
        mKept.emplace_back(manager->GetNode(i), ZString(manager->GetNode(i)->GetName()));
    for (int i = 0; i < manager->GetMaterialCount(); ++i)
        mKept.emplace_back(manager->GetMaterial(i), ZString(manager->GetMaterial(i)->GetName()));
    RenameForTsq(manager);
}

ZTsqNamesForSave::~ZTsqNamesForSave()
{
    // The stored pointers are not owned: each object must still exist when this runs.
    for (const auto& kept : mKept)
        if (kept.first) kept.first->SetName(kept.second.Buffer(), false);
}
} // namespace vyxplugins_200602
