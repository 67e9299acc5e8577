// The format table behind both front ends: the standard descriptors, in the order of the
// exporter's rows (the importer's are the same without the VYX 5 rows), and what is registered
// over or after them.
#include "sdk/formats/vyx/ZVyxFormat.h"

#include "sdk/character/ZVyxCharacterClasses.h"
#include "sdk/formats/vyx/ZVyxExporter.h"
#include "sdk/formats/vyx/ZVyxFormatClasses.h"
#include "sdk/formats/vyx/ZVyxImporter.h"
#include "sdk/formats/vyx/ZVyxReader5.h"
#include "sdk/formats/vyx/ZVyxReader6.h"
#include "sdk/formats/vyx/ZVyxWriter5.h"
#include "sdk/formats/vyx/ZVyxWriter6.h"
#include "sdk/object/ZClassInfo.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include <cstring>

namespace vyxplugins_200602
{
namespace
{
// Serves the binary, ascii and enciphered rows alike: the row's own encoding is what makes their
// writers differ. The caller owns the result.
ZVyxWriter* MakeVyx6Writer(ZVyxSdkManager* manager, const ZVyxFormatDescriptor& format)
{
    ZVyxWriterVyx6* writer = new ZVyxWriterVyx6(manager);
    // A null writer is passed on as null, which CreateWriter turns into eUnidentifiedError.
    if (writer) writer->SetFileMode(format.mEncoding);
    return writer;
}

ZVyxWriter* MakeVyx5Writer(ZVyxSdkManager* manager, const ZVyxFormatDescriptor& format)
{
    ZVyxWriterVyx* writer = new ZVyxWriterVyx(manager);
    if (writer) writer->SetFileMode(format.mEncoding);
    return writer;
}

// Version-6 files to the version-6 reader, version 5 and older to the version-5 reader.
ZVyxReader* MakeVyx6Reader(ZVyxSdkManager* manager, const ZVyxFormatDescriptor&, int major)
{
    if (major == 6) return new ZVyxReaderVyx6(manager);
    // A major outside 0 to 6 gets no reader: 5 takes the version-5 reader, 7 or -1 gives null.
    return major >= 0 && major <= 5 ? new ZVyxReaderVyx(manager) : nullptr;
}

using vyxplugins_200602_ZBaselib::ZClassIdOf_ZStreamOptionsVyx;

// Must equal the number of initialisers below. With fewer, the last rows would have a null mId,
// which StandardOf hands to strcmp.
constexpr int kStandardCount = 20;
// The array never grows, so 44 rows remain for formats beyond the standard 20.
constexpr int kCapacity = 64;

// clang-format off
constexpr ZVyxFormatDescriptor kStandard[kStandardCount] = {
    {"vyx-binary",     "VYX binary (*.vyx)",     "VYX binary (*.vyx)",     "vyx", 6, eVyxEncodingBinary,     &ZClassIdOf_ZStreamOptionsVyx, &MakeVyx6Writer, &MakeVyx6Reader},
    {"vyx-ascii",      "VYX ascii (*.vyx)",      "VYX ascii (*.vyx)",      "vyx", 6, eVyxEncodingAscii,      &ZClassIdOf_ZStreamOptionsVyx, &MakeVyx6Writer, &MakeVyx6Reader},
    {"vyx-enciphered", "VYX encrypted (*.vyx)",  "VYX encrypted (*.vyx)",  "vyx", 6, eVyxEncodingEnciphered, &ZClassIdOf_ZStreamOptionsVyx, &MakeVyx6Writer, &MakeVyx6Reader},
    {"vyx5-binary",    "VYX 5.0 binary (*.vyx)", nullptr,                  "vyx", 5, eVyxEncodingBinary,     &ZClassIdOf_ZStreamOptionsVyx, &MakeVyx5Writer, nullptr},
    {"vyx5-ascii",     "VYX 5.0 ascii (*.vyx)",  nullptr,                  "vyx", 5, eVyxEncodingAscii,      &ZClassIdOf_ZStreamOptionsVyx, &MakeVyx5Writer, nullptr},
    {"dxf", "Plotvan DXF (*.dxf)",          "Plotvan DXF (*.dxf)",          "dxf", 0, eVyxEncodingNone, nullptr, nullptr, nullptr},
    {"tsq", "Lumarc TSQ (*.tsq)",           "Lumarc TSQ (*.tsq)",           "tsq", 0, eVyxEncodingNone, nullptr, nullptr, nullptr},
    {"obj", "Ostra OBJ (*.obj)",            "Ostra OBJ (*.obj)",            "obj", 0, eVyxEncodingNone, nullptr, nullptr, nullptr},
    {"dae", "Collada (*.dae)",              "COLLADA DAE (*.dae)",          "dae", 0, eVyxEncodingNone, nullptr, nullptr, nullptr},
    {"bvh", "Biovision (*.bvh)",            "Biovision (*.bvh)",            "bvh", 0, eVyxEncodingNone, nullptr, nullptr, nullptr},
    {"htr", "Motion Analysis HTR (*.htr)",  "Motion Analysis (*.htr)",      "htr", 0, eVyxEncodingNone, nullptr, nullptr, nullptr},
    {"trc", "Motion Analysis TRC (*.trc)",  "Motion Analysis (*.trc)",      "trc", 0, eVyxEncodingNone, nullptr, nullptr, nullptr},
    {"asf", "Acclaim ASF (*.asf)",          "Acclaim ASF (*.asf)",          "asf", 0, eVyxEncodingNone, nullptr, nullptr, nullptr},
    {"amc", "Acclaim AMC (*.amc)",          "Acclaim AMC (*.amc)",          "amc", 0, eVyxEncodingNone, nullptr, nullptr, nullptr},
    {"c3d", "Vicon C3D (*.c3d)",            "Vicon C3D (*.c3d)",            "c3d", 0, eVyxEncodingNone, nullptr, nullptr, nullptr},
    {"aoa", "Adaptive Optics AOA (*.aoa)",  "Adaptive Optics AOA (*.aoa)",  "aoa", 0, eVyxEncodingNone, nullptr, nullptr, nullptr},
    {"mcd", "Superfluo MCD (*.mcd)",        "Superfluo MCD (*.mcd)",        "mcd", 0, eVyxEncodingNone, nullptr, nullptr, nullptr},
    {"vpm", "Puppeteer VPM (*.vpm)",        "Puppeteer VPM (*.vpm)",        "vpm", 0, eVyxEncodingNone, nullptr, nullptr, nullptr},
    {"mov", "Rollcrest MOV (*.mov)",        "Rollcrest MOV (*.mov)",        "mov", 0, eVyxEncodingNone, nullptr, nullptr, nullptr},
    {"brd", "Ascension BRD (*.brd)",        "Ascension BRD (*.brd)",        "brd", 0, eVyxEncodingNone, nullptr, nullptr, nullptr},
};
// clang-format on

// Constant-initialised with the standard descriptors, so both front ends work before any
// start-up code has run.
struct FormatTable
{
    // Only the first mCount rows are live. Lookups hand out pointers into this array, so a later
    // registration or removal can change what such a pointer shows.
    ZVyxFormatDescriptor mRows[kCapacity];
    int mCount;
};

constexpr FormatTable MakeStandardTable()
{
    FormatTable table{};
    // The order matters: the exporter picks the first row whose extension matches, so a .vyx name
    // with no format chosen lands on row 0, VYX 6 binary.
    for (int i = 0; i < kStandardCount; ++i)
        table.mRows[i] = kStandard[i];
    table.mCount = kStandardCount;
    return table;
}

constinit FormatTable gFormats = MakeStandardTable();

// Position in the whole table, not a writer or reader row number. The comparison is
// case-sensitive, and a null id ends the loop at once and gives -1.
int PositionOf(const char* id)
{
    for (int i = 0; id && i < gFormats.mCount; ++i)
        if (std::strcmp(gFormats.mRows[i].mId, id) == 0) return i;
    return -1;
}

// Searches the constant descriptors, which registrations never alter. The id must not be null;
// UnregisterFormat calls this only after PositionOf has found it.
const ZVyxFormatDescriptor* StandardOf(const char* id)
{
    for (const ZVyxFormatDescriptor& format : kStandard)
        if (std::strcmp(format.mId, id) == 0) return &format;
    return nullptr;
}

ZVyxExporter* NewExporter(ZVyxSdkManager* manager)
{
    return new ZVyxExporter(manager);
}

ZVyxImporter* NewImporter(ZVyxSdkManager* manager)
{
    return new ZVyxImporter(manager);
}

void DeleteExporter(ZVyxExporter* exporter)
{
    delete exporter;
}

void DeleteImporter(ZVyxImporter* importer)
{
    delete importer;
}

// Has static lifetime, so the address given to the manager stays valid.
constexpr ZVyxFrontEndFactory kFrontEnds = {&NewExporter, &NewImporter, &DeleteExporter, &DeleteImporter};
} // namespace

// A known id is replaced in place and keeps its row; a new one is appended. The descriptor is
// copied, but its strings are held by pointer and must outlive the registration.
bool RegisterFormat(const ZVyxFormatDescriptor& format)
{
    if (!format.mId || !*format.mId || !format.mExtension) return false;
    const int at = PositionOf(format.mId);
    if (at >= 0)
    {
        gFormats.mRows[at] = format;
        return true;
    }
    // Limits new ids only; replacing a row still works in a full table.
    if (gFormats.mCount >= kCapacity) return false;
    gFormats.mRows[gFormats.mCount++] = format;
    return true;
}

// Changes the makers of a format already in the table. A null writer or reader keeps the present
// maker, while the options class is replaced even by null.
bool RegisterFormatMakers(const char* id, const int* optionsClass, ZVyxWriterMaker writer, ZVyxReaderMaker reader)
{
    const ZVyxFormatDescriptor* standard = FindFormat(id);
    if (!standard) return false;
    // Edits a copy, so the live row changes only through RegisterFormat.
    ZVyxFormatDescriptor format = *standard;
    format.mOptionsClass = optionsClass;
    if (writer) format.mMakeWriter = writer;
    if (reader) format.mMakeReader = reader;
    return RegisterFormat(format);
}

bool UnregisterFormat(const char* id)
{
    const int at = PositionOf(id);
    if (at < 0) return false;
    if (const ZVyxFormatDescriptor* standard = StandardOf(id))
    {
        // A standard row gets its built-in descriptor back instead of being removed, so the rows
        // after it keep their numbers.
        gFormats.mRows[at] = *standard;
        return true;
    }
    // Closes the gap in order. With 23 rows, removing position 21 moves 22 down to 21 and leaves
    // 22 rows, so row numbers kept from before may now mean another format.
    for (int i = at + 1; i < gFormats.mCount; ++i)
        gFormats.mRows[i - 1] = gFormats.mRows[i];
    --gFormats.mCount;
    return true;
}

// Overwrites whatever was registered under a standard id, so makers for those ids must be
// registered after this call. Formats with other ids stay.
void RegisterStandardFormats()
{
    for (const ZVyxFormatDescriptor& format : kStandard)
        RegisterFormat(format);
    ZVyxSdkManager::SetFrontEndFactory(&kFrontEnds);
    // Files hold markers, constraints and characters.
    RegisterCharacterClasses();
}

int GetFormatCount()
{
    return gFormats.mCount;
}

// Null outside the live rows, including the -1 of PositionOf, which FindFormat relies on.
const ZVyxFormatDescriptor* GetFormat(int position)
{
    return position >= 0 && position < gFormats.mCount ? &gFormats.mRows[position] : nullptr;
}

namespace
{
// A null description keeps a row out of that table; a missing maker does not. The VYX 5 rows are
// thus writer rows but not reader rows.
bool InTable(const ZVyxFormatDescriptor& format, EVyxFormatTable table)
{
    return (table == EVyxFormatTable::eWriters ? format.mWriterDescription : format.mReaderDescription) != nullptr;
}
} // namespace

int GetFormatRowCount(EVyxFormatTable table)
{
    int count = 0;
    // Each match adds one: the standard formats give 20 writer rows and 18 reader rows.
    for (int i = 0; i < gFormats.mCount; ++i)
        count += InTable(gFormats.mRows[i], table);
    return count;
}

const ZVyxFormatDescriptor* GetFormatRow(EVyxFormatTable table, int row)
{
    // The counter advances only on rows of the asked table, as the && skips the rest. Reader row 3
    // passes over the VYX 5 rows at positions 3 and 4 and returns position 5, dxf; writer row 3 is
    // position 3. A negative row never matches.
    for (int i = 0, at = 0; i < gFormats.mCount; ++i)
        if (InTable(gFormats.mRows[i], table) && at++ == row) return &gFormats.mRows[i];
    return nullptr;
}

const ZVyxFormatDescriptor* FindFormat(const char* id)
{
    return GetFormat(PositionOf(id));
}
} // namespace vyxplugins_200602
