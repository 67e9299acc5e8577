/*
 * Declares a registration interface and a progress interface, with one class that implements both.
 * Callers hold an IProgress, taken from GetGlobalProgress or asked for through QueryInterface,
 * which forwards to the object's GetInterface. Texts set through SetText can be read back, while
 * Update, the range calls and the step calls accept their arguments without storing them.
 */
#pragma once
// The default progress reporter: keeps the last text, detail text, value and a cancel request;
// nearly every reporting operation only answers success, so reporting costs nothing.
#include "sdk/base/ZEventCallbackList.h"
#include "sdk/base/ZString.h"
#include "sdk/object/ZPlug.h"

namespace vyxplugins_200602_ZBaselib
{
class IRegister : public IZObject
{
public:
    virtual bool Register(void* a, void* b, void* c) = 0;
    virtual bool Unregister(void* a, void* b) = 0;
};

class IProgress : public IZObject
{
public:
    virtual bool Update(const char* text, const char* detail, int value) = 0;
    virtual bool SetRange(int value) = 0;
    virtual bool SetStep(int value) = 0;
    virtual bool Step(int value) = 0;
    virtual const ZString& GetText() const = 0;
    virtual const ZString& GetDetail() const = 0;
    virtual int GetValue() const = 0;
    virtual void Show(bool show) = 0;
    virtual const char* GetTitle() const = 0;
    virtual void Reset() = 0;
    virtual bool CheckCancel() = 0;
    virtual bool IsCancelled() const = 0;
    virtual void RequestCancel() = 0;
    virtual void Begin() = 0;
    virtual void End() = 0;
    virtual void SetText(const char* text) = 0;
    virtual void SetStepText(const char* text) = 0;
    virtual void ClearText() = 0;
};

// Both interfaces bring their own IZObject base, so one object has two different IZObject
// addresses. GetInterface picks the right one for an interface id.
class ZProgress : public IRegister, public IProgress, public ZHookAllocated
{
public:
    ZProgress();
    virtual ~ZProgress();
    ZProgress(const ZProgress&) = delete;
    ZProgress& operator=(const ZProgress&) = delete;

    IZObject* GetInterface(uint32_t interfaceId) override;
    void Destroy() override;
    bool Register(void*, void*, void*) override { return true; }
    bool Unregister(void*, void*) override { return true; }

    bool Update(const char*, const char*, int) override { return true; }
    bool SetRange(int) override { return true; }
    bool SetStep(int) override { return true; }
    bool Step(int) override { return true; }
    // Returns a reference to the member, so what the caller sees changes with the next SetText and
    // ends with the object.
    const ZString& GetText() const override { return mText; }
    const ZString& GetDetail() const override { return mDetail; }
    int GetValue() const override { return mValue; }
    void Show(bool) override {}
    const char* GetTitle() const override { return ""; }
    void Reset() override;
    bool CheckCancel() override;
    // Tells the state at the last CheckCancel; a request made since then does not show yet.
    bool IsCancelled() const override { return mCancelled; }
    void RequestCancel() override { mCancelRequested = true; }
    void Begin() override {}
    void End() override {}
    void SetText(const char* text) override;
    // There is no separate step text: it replaces the main text and, through SetText, empties the
    // detail.
    void SetStepText(const char* text) override { SetText(text); }
    void ClearText() override;

    int GetCounter() const { return mCounter; }

private:
    ZString mName;
    ZString mText;
    ZString mDetail;
    int mValue = 0;
    bool mCancelRequested = false;
    bool mCancelled = false;
    int mCounter = 1;
    int mReserved[3] = {0, 0, 0};
    ZEventCallbackList mLists[3];
};

// The interface of the object, or null for a null object.
IZObject* QueryInterface(IZObject* object, uint32_t interfaceId, void* argument);
// The progress interface of the process-wide ZProgress, created on first use.
IProgress* GetGlobalProgress();
} // namespace vyxplugins_200602_ZBaselib
