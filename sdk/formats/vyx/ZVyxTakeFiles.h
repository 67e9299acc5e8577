#pragma once
// Take files: a take of an old scene file may live in a file of its own beside the scene,
// named by the take's "FileName". The name comes from the file being read, so it is taken only
// as a bare file name inside the scene file's folder, and the take file is opened for reading.
#include "sdk/base/ZString.h"
#include "sdk/io/ZVyx.h"

namespace vyxplugins_200602
{
// The take's name with every blank and tab replaced by "_", followed by ".tak".
ZString MakeTakeFileName(const char* takeName);

// True for a name that stays inside a folder when joined to it: not empty, not "." or "..",
// and without a '/' or '\' (so neither absolute nor climbing).
bool IsBareFileName(const char* name);

// The path of the take file named fileName beside the main file; false (path emptied) when the
// name is not a bare file name or the main file has no folder.
bool MakeTakeFilePath(const ZVyx& mainFile, const char* fileName, ZString& path);

// Opens the take file for reading, first section open, without the CRC check. False when the
// name is refused (the take file then holds error eNotOpened with the reason) or the file could
// not be opened (its own error).
bool OpenTakeFile(const ZVyx& mainFile, const char* fileName, ZVyx& takeFile);
// Where the content of a take whose "Take" block is open in the main file is to be read.
enum class ETakeSource
{
    eTakeFile, // the take file named by "FileName", now open
    eMainFile, // the "Take" block itself
    eNone      // a take file that could not be opened, for a main file below version 2000
};
// Reads the block's "FileName" when it has one and opens that take file into takeFile; a take
// file that cannot be opened falls back to the block for main files of version 2000 or more.
ETakeSource OpenTakeSource(ZVyx& mainFile, ZVyx& takeFile);
} // namespace vyxplugins_200602
