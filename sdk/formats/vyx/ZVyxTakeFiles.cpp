/*
 * Builds and checks the names of take files and opens them beside the main file. OpenTakeSource
 * reads the name from the open take and passes it to OpenTakeFile, which gets its path from
 * MakeTakeFilePath; a name that IsBareFileName rejects stops there, before a file is opened.
 */
#include "sdk/formats/vyx/ZVyxTakeFiles.h"

#include <cstring>

namespace vyxplugins_200602
{
ZString MakeTakeFileName(const char* takeName)
{
    ZString name(takeName ? takeName : "");
    // Changes the copy in place: "Run Fast" becomes "Run_Fast.tak", and a null name gives ".tak".
    for (int i = 0; i < name.GetLen(); ++i)
        if (name[i] == ' ' || name[i] == '\t') name[i] = '_';
    name += ".tak";
    return name;
}

bool IsBareFileName(const char* name)
{
    if (!name || !*name) return false;
    if (!std::strcmp(name, ".") || !std::strcmp(name, "..")) return false;
    return !std::strchr(name, '/') && !std::strchr(name, '\\');
}

bool MakeTakeFilePath(const ZVyx& mainFile, const char* fileName, ZString& path)
{
    path = "";
    const char* folder = mainFile.GetFolder();
    if (!IsBareFileName(fileName) || !folder || !*folder) return false;
    path = folder;
    path += "/";
    path += fileName;
    return true;
}

bool OpenTakeFile(const ZVyx& mainFile, const char* fileName, ZVyx& takeFile)
{
    ZString path;
    if (!MakeTakeFilePath(mainFile, fileName, path))
    {
        ZString text("Take file name refused: ");
        text += fileName ? fileName : "";
        takeFile.GetErrorStatus().SetErrorCodeWithText(ZVyx::eNotOpened, text.Buffer());
        return false;
    }
    return takeFile.FileOpenByPath(path.Buffer(), false, true, nullptr);
}

ETakeSource OpenTakeSource(ZVyx& mainFile, ZVyx& takeFile)
{
    if (!mainFile.FieldReadBegin("FileName")) return ETakeSource::eMainFile;
    const ZString fileName(mainFile.FieldReadS());
    // Closed before the take file is tried, so that the main file is back in the take's field list
    // if the content has to be read from there.
    mainFile.FieldReadEnd();
    if (OpenTakeFile(mainFile, fileName.Buffer(), takeFile)) return ETakeSource::eTakeFile;
    // Files from version 2000 on store the take inline after its "FileName".
    return mainFile.GetFileVersion() >= 2000 ? ETakeSource::eMainFile : ETakeSource::eNone;
}
} // namespace vyxplugins_200602
