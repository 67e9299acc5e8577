#pragma once
// A temporary folder that serves as HOME, XDG_CONFIG_HOME, XDG_STATE_HOME and TMPDIR for the life
// of the object, so no test touches the real home, the per-user state folder (where the message
// logs go) or what another process of the same user writes there.
#include <cstdlib>
#include <filesystem>
#include <string>

namespace vyxtest
{
class TempHome
{
public:
    TempHome()
    {
        const char* base = std::getenv("TMPDIR");
        std::string templ = std::string(base && base[0] ? base : "/tmp") + "/vyxtest.XXXXXX";
        char* made = mkdtemp(templ.data());
        mPath = made ? made : "";
        for (Variable& v : mVariables) {
            const char* old = std::getenv(v.name);
            v.had = old != nullptr;
            v.old = old ? old : "";
            setenv(v.name, (mPath + v.folder).c_str(), 1);
        }
        std::filesystem::create_directories(mPath + "/tmp");
    }
    ~TempHome()
    {
        for (const Variable& v : mVariables) {
            if (v.had)
                setenv(v.name, v.old.c_str(), 1);
            else
                unsetenv(v.name);
        }
        std::error_code ec;
        if (!mPath.empty()) std::filesystem::remove_all(mPath, ec);
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;
    const std::string& Path() const { return mPath; }

private:
    struct Variable
    {
        const char* name;
        const char* folder; // under Path()
        std::string old;
        bool had = false;
    };
    std::string mPath;
    Variable mVariables[4] = {
        {"XDG_CONFIG_HOME", "/config", {}, false},
        {"XDG_STATE_HOME", "/state", {}, false},
        {"HOME", "/home", {}, false}, // made by whatever writes there
        {"TMPDIR", "/tmp", {}, false},
    };
};
} // namespace vyxtest
