#pragma once
// Renaming strategies: names made unique within a kind of object, by a count or by reversible clash
// marks, name-space separators converted, and a whole scene renamed for a conversion mode.
#include "sdk/base/ZDynamicArrayTemplate.h"
#include "sdk/base/ZHookMemory.h"
#include "sdk/base/ZString.h"
#include "sdk/base/ZStringList.h"
#include "sdk/scene/ZVyxObject.h"

#include <string>
#include <unordered_map>

namespace vyxplugins_200602
{
class ZVyxNode;
class ZVyxScene;

// The text after the first "::" of the name, or the whole name; the answer lives in storage of
// this thread that the next call reuses.
const char* StripClassPrefix(const char* name);

struct ZRenamingRecord : public ZHookAllocated
{
    ZRenamingRecord(const char* name) : mName(name ? name : "") {}
    ZString mName;
    int mCount = 0;
};

class ZRenamingStrategy : public ZHookAllocated
{
public:
    virtual ~ZRenamingStrategy() = default;
    virtual void Clear() = 0;
    // True when the record's current name was changed.
    virtual bool Rename(ZVyxObjectName& name) = 0;
    // A new strategy of the same kind, owned by the caller (null where there is none).
    virtual ZRenamingStrategy* Clone() = 0;
};

// Records, each owned, reachable by their exact name or by their name without regard to case
// (the first registered of each); lookups cost the same whichever comparison the last one used.
class ZRenamingRegistry
{
public:
    ZRenamingRegistry() = default;
    ~ZRenamingRegistry() { Clear(); }
    ZRenamingRegistry(const ZRenamingRegistry&) = delete;
    ZRenamingRegistry& operator=(const ZRenamingRegistry&) = delete;

    // Null (nothing kept) when memory runs out.
    ZRenamingRecord* Add(const char* name);
    ZRenamingRecord* FindExact(const char* name) const;
    ZRenamingRecord* FindNoCase(const char* name) const;
    int GetCount() const { return mRecords.GetCount(); }
    void Clear();

private:
    using Text = std::basic_string<char, std::char_traits<char>, vyxplugins_200602_ZBaselib::ZHookAllocator<char>>;
    struct TextHash
    {
        size_t operator()(const Text& text) const;
    };
    using Index = std::unordered_map<Text, ZRenamingRecord*, TextHash, std::equal_to<Text>,
                                     vyxplugins_200602_ZBaselib::ZHookAllocator<std::pair<const Text, ZRenamingRecord*>>>;
    static Text Fold(const char* name);

    ZDynamicArrayTemplate<ZRenamingRecord*> mRecords{16};
    Index mExact;
    // Filled from mRecords on the first lookup that needs it: most renamings never ask.
    mutable Index mNoCase;
    mutable int mNoCaseFilled = 0;
};

// Box, Box, Box become Box, Box1, Box2.
class ZNumberRenamingStrategy : public ZRenamingStrategy
{
public:
    ZNumberRenamingStrategy() = default;
    ~ZNumberRenamingStrategy() override = default;
    void Clear() override { mNames.Clear(); }
    bool Rename(ZVyxObjectName& name) override;
    ZRenamingStrategy* Clone() override { return new ZNumberRenamingStrategy(); }

private:
    ZRenamingRegistry mNames;
};

class ZVyxRenamingStrategy : public ZRenamingStrategy
{
public:
    explicit ZVyxRenamingStrategy(bool restore);
    ~ZVyxRenamingStrategy() override;

    void Clear() override {}
    bool Rename(ZVyxObjectName& name) override { return mRestore ? DecodeName(name) : EncodeName(name); }
    ZRenamingStrategy* Clone() override { return nullptr; }

    // 0 exact duplicates and case-only clashes, 1 exact duplicates only, 2 case-only clashes only;
    // a change forgets every registered name.
    void SetClashMode(int mode);
    int GetClashMode() const { return mClashMode; }
    virtual const char* GetNameSpacePrefix() { return mNameSpacePrefix.Buffer(); }
    virtual void SetSourceSeparator(const ZString& separator) { mSourceSeparator = separator; }
    virtual void SetTargetSeparator(const ZString& separator) { mTargetSeparator = separator; }
    virtual void SetSkipCaseClash(bool skip) { mSkipCaseClash = skip; }
    virtual void SetReplaceInvalidChars(bool replace) { mReplaceInvalidChars = replace; }
    virtual void ResolveNameSpaceClashes(ZVyxNode* node, bool reset);
    virtual void RemoveNameSpaceClashMarks(ZVyxNode* node);
    virtual void CollectAncestorNameSpaceParts(ZVyxNode* node, ZStringList& parts);
    virtual void ReplaceInNames(ZVyxNode* node, const ZString& find, const ZString& replace);
    // The part of the two walks above that one node takes; ancestors: the name-space parts above it.
    void ResolveNameSpaceClashesOf(ZVyxNode* node, const ZStringList& ancestors);
    void RemoveNameSpaceClashMarksOf(ZVyxNode* node);
    virtual bool EncodeName(ZVyxObjectName& name);
    virtual bool DecodeName(ZVyxObjectName& name);
    virtual ZString& ReplaceInvalidChars(ZString& name, const char* replacement, bool nameOnly);

private:
    char SeparatorChar() const { return mTargetSeparator.GetLen() > 0 ? mTargetSeparator[0] : ':'; }
    // Every occurrence of the source separator becomes the target separator, left to right.
    ZString ConvertSeparators(const char* name) const;
    // The node's name without prefix replaced, and its name space taken from it.
    void SetNodeName(ZVyxNode* node, const ZString& name);
    void ClearNameSpaces();

    bool mRestore;
    int mClashMode = 0;
    ZRenamingRegistry mNames;
    ZRenamingRegistry mNameSpaces;
    bool mSkipCaseClash = false;
    bool mReplaceInvalidChars = true;
    ZString mNameSpacePrefix;
    ZString mSourceSeparator;
    ZString mTargetSeparator;
};

class ZVyxSceneRenamer : public ZHookAllocated
{
public:
    explicit ZVyxSceneRenamer(ZVyxScene* scene) : mScene(scene) {}
    virtual ~ZVyxSceneRenamer();
    ZVyxSceneRenamer(const ZVyxSceneRenamer&) = delete;
    ZVyxSceneRenamer& operator=(const ZVyxSceneRenamer&) = delete;

    // Modes 1 to 4, 6, 7, 10 to 13, 16 and 17; any other does nothing.
    void RenameFor(int mode);
    void RenameScene(bool restore, int ignored, bool skipCaseClash, bool replaceInvalidChars,
                     const ZString& sourceSeparator, const ZString& targetSeparator, bool resolveNameSpaceClashes,
                     bool removeNameSpaceMarks);

private:
    void RenameObject(ZVyxObject* object);

    ZVyxRenamingStrategy* mStrategy = nullptr;
    ZVyxScene* mScene;
};
} // namespace vyxplugins_200602
