// The record table of the VYX 5 writer and reader: per top-level record of the main section, the
// option that keeps it, what writes it, where and how it is read, and what the "Summary" counts.
#include "sdk/formats/vyx/ZVyxRecords5.h"

#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/formats/vyx/ZVyxGlobalSettingsBlocks.h"
#include "sdk/formats/vyx/ZVyxReader5.h"
#include "sdk/formats/vyx/ZVyxReader6.h"
#include "sdk/formats/vyx/ZVyxWriter5.h"
#include "sdk/formats/vyx/ZVyxWriter6.h"
#include "sdk/formats/vyx/ZVyxWriter6Takes.h"
#include "sdk/io/IVyxObject.h"
#include "sdk/scene/ZVyxScene.h"

namespace vyxplugins_200602
{
using Writer5 = ZVyxWriterVyx;
using Reader5 = ZVyxReaderVyx;
using Options5 = ZStreamOptionsVyx;

const ZVyx5RecordRow ZVyx5RecordTable::kRows[kVyx5RecordCount] = {
    // The textures and cameras name their files by media name from here on, so it comes first;
    // it is read once the models are, to hand its files to them.
    {"Media", EVyx5Record::eMedia, Options5::eTextures,
     [](Writer5& w, ZVyxScene* s) { w.mMediaWritten = w.WriteMedia(s); }, 2,
     [](Reader5& r, ZVyxScene* s) {
         r.ReadMedia(s);
         return true;
     },
     [](const Writer5& w, int* counts) { counts[Options5::eMediaCount] = w.mMediaWritten; }},
    {"Switcher", EVyx5Record::eSwitcher, -1, [](Writer5& w, ZVyxScene* s) { w.WriteSwitcher(s); }, 0,
     [](Reader5& r, ZVyxScene* s) {
         r.ReadSwitcher(s);
         return true;
     }},
    {"Model", EVyx5Record::eModel, -1, [](Writer5& w, ZVyxScene* s) { w.WriteModelRecords(s); }, 1,
     [](Reader5& r, ZVyxScene* s) {
         r.ReadModelRecords(s);
         return true;
     }},
    // Checked before the read, with the password the caller gives.
    {"Password", EVyx5Record::ePassword, -1,
     [](Writer5& w, ZVyxScene*) {
         if (w.mOptions->IsPasswordEnabled() && !w.mOptions->GetPassword().IsEmpty())
             w.mFile->WritePassword(w.mOptions->GetPassword().Buffer());
     },
     -1, nullptr},
    {"Takes", EVyx5Record::eTakes, Options5::eAnimation,
     [](Writer5& w, ZVyxScene* s) {
         ZVyxOwnerProgress progress(&w);
         ZVyxWriter6Takes(*w.mFile, &progress).WriteTakes(*s, w.mTakeInfos);
     },
     7,
     [](Reader5& r, ZVyxScene* s) {
         const bool ok = r.mShared->ReadSceneTakes(s);
         if (!ok) r.TakeSharedStatus();
         return ok;
     }},
    {"GoboManager", EVyx5Record::eGoboManager, Options5::eGobos,
     [](Writer5& w, ZVyxScene* s) { WriteGoboManager(*w.mFile, *s); }, 3,
     [](Reader5& r, ZVyxScene* s) {
         if (r.mFile->FieldReadBegin("GoboManager"))
         {
             if (r.mFile->FieldReadBlockBegin())
             {
                 ReadGobos(*r.mFile, *s);
                 r.mFile->FieldReadBlockEnd();
             }
             r.mFile->FieldReadEnd();
         }
         return true;
     }},
    {"CHARACTER", EVyx5Record::eCharacter, Options5::eCharacters,
     [](Writer5& w, ZVyxScene* s) { w.WriteCharacterSections(s); }, 5,
     [](Reader5& r, ZVyxScene* s) {
         r.ReadCharacterSections(s);
         return true;
     }},
    {"SceneGenericPersistence", EVyx5Record::eSceneGenericPersistence, -1,
     [](Writer5& w, ZVyxScene* s) { w.WriteSceneGenericPersistence(s); }, 6,
     [](Reader5& r, ZVyxScene* s) {
         r.ReadSceneGenericPersistence(s);
         return true;
     }},
    // It lists the characters, which are read from their own sections; a version-5 file keeps
    // its characters as its only constraints.
    {"Constraints", EVyx5Record::eConstraints, Options5::eCharacters,
     [](Writer5& w, ZVyxScene* s) { w.WriteConstraintsSection(s); }, -1, nullptr,
     [](const Writer5&, int* counts) {
         counts[Options5::eConstraintCount] = counts[Options5::eCharacterCount];
     }},
    // Ambient light, fog, shadow planes, the renderer setting and "Settings" with the producer
    // cameras and the time settings.
    {"Settings", EVyx5Record::eGlobalSettings, Options5::eGlobalSettings,
     [](Writer5& w, ZVyxScene* s) { w.WriteGlobalSettings(s); }, 4,
     [](Reader5& r, ZVyxScene* s) {
         r.mShared->ReadGlobalSettingsRecords(s);
         r.mFile->FieldReadResetPosition();
         r.ReadProducerCameras(s);
         return true;
     }},
};
} // namespace vyxplugins_200602
