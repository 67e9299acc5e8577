#pragma once
// One descriptor per file format: what the exporter's and importer's tables show of it and how
// its writer and reader are made. The front ends' tables are views of the registered
// descriptors in registration order; the standard formats are in place before any code runs,
// RegisterStandardFormats restores them and lets the SDK manager make front ends, and a format
// library registers its own descriptors (RegisterFormat) over the stand-ins.
namespace vyxplugins_200602
{
class ZVyxReader;
class ZVyxSdkManager;
class ZVyxWriter;
struct ZVyxFormatDescriptor;

// How a VYX file is laid down. The numbers are the VYX writers' file modes.
enum EVyxEncoding
{
    eVyxEncodingNone = -1, // not a VYX file
    eVyxEncodingAscii = 0,
    eVyxEncodingBinary = 1,
    eVyxEncodingEnciphered = 2
};

// The encoding of a VYX file by its two flags.
constexpr EVyxEncoding VyxEncodingOf(bool binary, bool enciphered)
{
    return enciphered ? eVyxEncodingEnciphered : binary ? eVyxEncodingBinary : eVyxEncodingAscii;
}

// Builds the format's writer (null when nothing could be built).
using ZVyxWriterMaker = ZVyxWriter* (*)(ZVyxSdkManager* manager, const ZVyxFormatDescriptor& format);
// Builds the format's reader for a file of the given major version (0 when the file has none).
using ZVyxReaderMaker = ZVyxReader* (*)(ZVyxSdkManager* manager, const ZVyxFormatDescriptor& format, int major);

struct ZVyxFormatDescriptor
{
    const char* mId;                // unique, e.g. "vyx-binary", "bvh"
    const char* mWriterDescription; // the exporter's row text; null when the format is not written
    const char* mReaderDescription; // the importer's row text; null when the format is not read
    const char* mExtension;         // lower case, without the dot
    int mVyxVersion;                // 6 or 5 for VYX files, 0 for the other formats
    EVyxEncoding mEncoding;
    const int* mOptionsClass;       // the class id of the options it takes; null when none
    ZVyxWriterMaker mMakeWriter;    // null: a stand-in that refuses
    ZVyxReaderMaker mMakeReader;    // null: a stand-in that refuses
};

// Replaces the descriptor of the same id in place, or appends a new one. False for a descriptor
// without an id or extension, or when the table is full. The texts must outlive the
// registration (string literals do).
bool RegisterFormat(const ZVyxFormatDescriptor& format);
// A format library's makers and options class over the standard descriptor of the id, keeping
// its row texts; a null writer maker keeps the stand-in. False for an unknown id.
bool RegisterFormatMakers(const char* id, const int* optionsClass, ZVyxWriterMaker writer, ZVyxReaderMaker reader);
// A standard format gets its built-in descriptor back; any other is removed. False when no
// descriptor has the id.
bool UnregisterFormat(const char* id);
// Every standard format gets its built-in descriptor back (a format library registers again
// after this), and the SDK manager makes front ends, markers, constraints and characters
// (RegisterCharacterClasses) from now on. Call once at start-up.
void RegisterStandardFormats();

int GetFormatCount();
// Null out of range.
const ZVyxFormatDescriptor* GetFormat(int position);

// The two tables the front ends show: the formats written, and the formats read.
enum class EVyxFormatTable
{
    eWriters,
    eReaders
};
int GetFormatRowCount(EVyxFormatTable table);
// The descriptor of a row of the table; null out of range.
const ZVyxFormatDescriptor* GetFormatRow(EVyxFormatTable table, int row);
const ZVyxFormatDescriptor* FindFormat(const char* id);
} // namespace vyxplugins_200602
