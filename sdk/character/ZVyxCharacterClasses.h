#pragma once
// The characters library's start-up call: installs its markers, constraints, characters,
// control-set plugs and character poses in the SDK manager's factory slots, which answer null
// until then. RegisterStandardFormats calls it; a program that uses the scene model and this
// library without the formats calls it itself before making markers or characters.
namespace vyxplugins_200602
{
// Safe to call more than once.
void RegisterCharacterClasses();
} // namespace vyxplugins_200602
