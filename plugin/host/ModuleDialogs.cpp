/*
 * Holds the module's dialogs as data: a control table per dialog and, at the end, the list that
 * pairs a table with its dialog id and title. The entry point hands that list to the platform, and
 * a dialog procedure then reaches its controls by the ids set here, so an id changed in a table
 * has to change in the procedure too. Ids need to be distinct within one dialog alone; several
 * numbers come back in other dialogs with another kind or meaning.
 */
#include "plugin/host/ModuleDialogs.h"

#include <iterator>

namespace vyxplugins_200602
{
namespace
{
using vyxplatform::ControlKind;
using vyxplatform::DialogControlTemplate;

// Summary, description, element list and counter have no text here, so what they show has to come
// from the code that runs the dialog. The closing buttons carry the standard IDOK and IDCANCEL
// under other words: Continue is Ok and Abort is Cancel.
const DialogControlTemplate kWarningsControls[] = {
    {kWarningSummary, ControlKind::Label, ""},
    {kStaticControl, ControlKind::Label, "Description"},
    {kWarningDescription, ControlKind::Edit, ""},
    {kStaticControl, ControlKind::Label, "Affected elements"},
    {kWarningElements, ControlKind::List, ""},
    {kWarningCounter, ControlKind::Edit, ""},
    {kWarningPrevious, ControlKind::Button, "<"},
    {kWarningNext, ControlKind::Button, ">"},
    {vyxplatform::IDOK, ControlKind::Button, "Continue"},
    {vyxplatform::IDCANCEL, ControlKind::Button, "Abort"},
};

// Ok is the sole button, so the table offers no control that cancels. kShapeNodeList has the
// number of kWarningNext, 1199, which works because the two stand in different dialogs.
const DialogControlTemplate kShapeNodeControls[] = {
    {kStaticControl, ControlKind::Label, "Composited Nurbs Morphing Merge Back..."},
    {kStaticControl, ControlKind::Label, "Description"},
    {kShapeNodeDescription, ControlKind::Edit, ""},
    {kStaticControl, ControlKind::Label, "Select node to export shape animation from."},
    {kShapeNodeList, ControlKind::List, ""},
    {vyxplatform::IDOK, ControlKind::Button, "Ok"},
};

// The export dialog; 1210 opens the advanced dialog, 1229 and 1230 show the unit conversion.
const DialogControlTemplate kExportControls[] = {
    {kStaticControl, ControlKind::Label, "Export"},
    {2040, ControlKind::Check, "Geometries"},
    {1228, ControlKind::Check, "Support normal per polygon vertex"},
    {2046, ControlKind::Check, "Cameras"},
    {2047, ControlKind::Check, "Lights"},
    {2045, ControlKind::Check, "Geometries used as bones, exported as bones"},
    {1050, ControlKind::Check, "Shape (Morph modifier)"},
    {1060, ControlKind::Check, "Skins (Skin modifier and Carnix)"},
    {1110, ControlKind::Check, "Animation"},
    {1242, ControlKind::Check, "Walkon to VYX Character"},
    {kStaticControl, ControlKind::Label, "Resampling rate (when necessary)"},
    {1227, ControlKind::Edit, ""},
    {1243, ControlKind::Check, "Constant Key Reduction Filtering."},
    {1210, ControlKind::Button, "Advanced..."},
    {kStaticControl, ControlKind::Label, "Master scale"},
    {1229, ControlKind::Edit, ""},
    {1230, ControlKind::Edit, ""},
    {kStaticControl, ControlKind::Label, "Misc"},
    {1111, ControlKind::Check, "Show warnings"},
    {1112, ControlKind::Check, "Embed textures in export file"},
    {1241, ControlKind::Check, "Portable format (TIFF)"},
    {1240, ControlKind::Check, "Export in ASCII Vyx"},
    {vyxplatform::IDOK, ControlKind::Button, "Ok"},
    {vyxplatform::IDCANCEL, ControlKind::Button, "Cancel"},
    {3, ControlKind::Button, "Reset"},
    {kStaticControl, ControlKind::Label, "VYX-tsq orv export plugin"},
    {1170, ControlKind::Label, ""},
    {kStaticControl, ControlKind::Label, "Copyright Ostra Systems"},
};

// The choices under a heading, such as 1212 and 1213, are check boxes, so the template does not
// make them exclude one another. IDCANCEL reads "Reset" here. 1227 is a check box in this table
// and the resampling rate's edit field in kExportControls, so one handler cannot serve both
// dialogs by id alone.
const DialogControlTemplate kAdvancedExportControls[] = {
    {kStaticControl, ControlKind::Label, "Mesh"},
    {1214, ControlKind::Check, "Export Primitives (sphere, teapot, etc.)..."},
    {1212, ControlKind::Check, "as a triangle mesh."},
    {1213, ControlKind::Check, "as a simplified n-sided polygons mesh."},
    {1215, ControlKind::Check, "Export Triangle Mesh..."},
    {1216, ControlKind::Check, "as a triangle mesh."},
    {1217, ControlKind::Check, "as a simplified n-sided polygons mesh."},
    {1218, ControlKind::Check, "Export n-sided polygons mesh..."},
    {1219, ControlKind::Check, "as a triangle mesh."},
    {1220, ControlKind::Check, "as a n-sided polygons mesh."},
    {kStaticControl, ControlKind::Label, "NURBS"},
    {1224, ControlKind::Check, "Export NURBS..."},
    {1225, ControlKind::Check, "as nurbs."},
    {1226, ControlKind::Check, "as a triangle mesh."},
    {1227, ControlKind::Check, "as a n-sided polygons mesh."},
    {kStaticControl, ControlKind::Label, "Patch"},
    {1221, ControlKind::Check, "Export Patch..."},
    {1222, ControlKind::Check, "as a triangle mesh."},
    {1223, ControlKind::Check, "as a n-sided polygons mesh."},
    {vyxplatform::IDOK, ControlKind::Button, "Ok"},
    {vyxplatform::IDCANCEL, ControlKind::Button, "Reset"},
};

// The import dialog; 1206-1208 open dialogs 107, 108 and 110.
const DialogControlTemplate kImportControls[] = {
    {kStaticControl, ControlKind::Label, "Import take "},
    {1239, ControlKind::Combo, ""},
    {kStaticControl, ControlKind::Label, "Import Type"},
    {1021, ControlKind::Check, "Exclusive Merge"},
    {1020, ControlKind::Check, "Add to new scene"},
    {1000, ControlKind::Check, "Merge"},
    {kStaticControl, ControlKind::Label, "Import Configuration"},
    {1040, ControlKind::Check, "Geometries"},
    {1041, ControlKind::Check, "Bones"},
    {1060, ControlKind::Check, "Skin"},
    {1070, ControlKind::Check, "Cameras"},
    {1080, ControlKind::Check, "Light"},
    {1090, ControlKind::Check, "Markers"},
    {1050, ControlKind::Check, "Shape (Morph Modifier)"},
    {1061, ControlKind::Check, "Animation"},
    {1237, ControlKind::Check, "Limbra"},
    {1120, ControlKind::Check, "Rescale scene's root node to unit size"},
    {1130, ControlKind::Check, "Y-up to Z-up root node rotation"},
    {1229, ControlKind::Edit, ""},
    {1230, ControlKind::Edit, ""},
    {vyxplatform::IDOK, ControlKind::Button, "Ok"},
    {vyxplatform::IDCANCEL, ControlKind::Button, "Cancel"},
    {3, ControlKind::Button, "Reset"},
    {1206, ControlKind::Button, "More..."},
    {1207, ControlKind::Button, "More..."},
    {1208, ControlKind::Button, "More..."},
    {1170, ControlKind::Label, ""},
};

// BoneParametersDialogProc reads 1202 to 1204 on Ok and copies width to height, or back, while
// 1201 is ticked. IDCANCEL is labelled "Reset", and that procedure answers it by resetting the
// bone options with the dialog left open, so Ok is the button that closes it.
const DialogControlTemplate kBoneParametersControls[] = {
    {kStaticControl, ControlKind::Label, "Plugin create Orv 4.0 Bones using\nthese parameters."},
    {kStaticControl, ControlKind::Label, "Bone object"},
    {kStaticControl, ControlKind::Label, "Width"},
    {1202, ControlKind::Edit, ""},
    {kStaticControl, ControlKind::Label, "Height"},
    {1203, ControlKind::Edit, ""},
    {kStaticControl, ControlKind::Label, "Taper"},
    {1204, ControlKind::Edit, ""},
    {kStaticControl, ControlKind::Label, "%"},
    {1201, ControlKind::Check, "Locked width and height"},
    {vyxplatform::IDOK, ControlKind::Button, "Ok"},
    {vyxplatform::IDCANCEL, ControlKind::Button, "Reset"},
};

// 1207 and 1208 are the two choices here, while in kImportControls the same numbers are "More..."
// buttons, 1207 being the one that opens this dialog. EnvelopeSystemDialogProc clears one box when
// the other is clicked.
const DialogControlTemplate kEnvelopeSystemControls[] = {
    {kStaticControl, ControlKind::Label, "Choose which system to use for skin envelopes creation."},
    {kStaticControl, ControlKind::Label, "Available skin type"},
    {1207, ControlKind::Check, "Skin modifier"},
    {1208, ControlKind::Check, "Figurmo's Carnix"},
    {vyxplatform::IDOK, ControlKind::Button, "Ok"},
};

// Box 1223 has no text of its own: the two-line label above it says what it switches.
// AnimationFilterDialogProc ties 1223 to 1225 to their options and reads the rate from 1227; the
// same ids name NURBS and patch choices in kAdvancedExportControls.
const DialogControlTemplate kAnimationFilterControls[] = {
    {kStaticControl, ControlKind::Label, "FCurve Filtering Pre-processing"},
    {1224, ControlKind::Check, "Constant Key Reduction Filtering."},
    {kStaticControl, ControlKind::Label, "Gimble Lock Killer Filtering.\n(Will  also resample rotation FCurves)"},
    {1223, ControlKind::Check, ""},
    {1225, ControlKind::Check, "XYZ FCurve Synchronisation Filtering."},
    {kStaticControl, ControlKind::Label, "Matricial Conversion Consequences"},
    {kStaticControl, ControlKind::Label, "Resampling rate (frame/sec)"},
    {1227, ControlKind::Edit, ""},
    {vyxplatform::IDOK, ControlKind::Button, "Ok"},
};
} // namespace

// The bound 8 is repeated in the header's declaration, so a ninth dialog has to raise both; the
// entry point takes its count from std::size. The importer asks for dialogs by id, not by their
// place in this list, which is not sorted: 2009 stands before 101. A row's count comes from its
// own table, so an added control needs no change here.
const vyxplatform::DialogTemplate kModuleDialogs[8] = {
    {kWarningsDialog, "VYX Import/Export Warning!", kWarningsControls, std::size(kWarningsControls)},
    {kShapeNodeDialog, "Composited Nurbs Morphing Merge Back...", kShapeNodeControls, std::size(kShapeNodeControls)},
    {kAdvancedExportDialog, "VYX Export Advanced Parameters.", kAdvancedExportControls,
     std::size(kAdvancedExportControls)},
    {kExportDialog, "VYX Exporter", kExportControls, std::size(kExportControls)},
    {kImportDialog, "VYX Importer", kImportControls, std::size(kImportControls)},
    {kBoneParametersDialog, "VYX Import advanced parameters.", kBoneParametersControls,
     std::size(kBoneParametersControls)},
    {kEnvelopeSystemDialog, "VYX Import advanced parameters.", kEnvelopeSystemControls,
     std::size(kEnvelopeSystemControls)},
    {kAnimationFilterDialog, "VYX Import advanced parameters.", kAnimationFilterControls,
     std::size(kAnimationFilterControls)},
};
} // namespace vyxplugins_200602
