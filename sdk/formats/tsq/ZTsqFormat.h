#pragma once

namespace vyxplugins_200602
{
class ZVyxScene;

// Registers the Tsq format's writer and reader over its standard descriptor. Call at start-up,
// after RegisterStandardFormats (which undoes it).
void RegisterTsqFormat();

// For a host that is Z up, like TSQ files: the scene read from a TSQ file, its nodes turned to
// Y up one by one, is held in the file's own axes below a "Vyx_Root" that turns Z up to Y up,
// as the writer's own input stands; the file's top nodes take back their turn. Dummy objects
// named "$$$DUMMY.<name>" by the file's convention take back <name> where no other node has it.
void TakeTsqSceneInFileAxes(ZVyxScene& scene);
} // namespace vyxplugins_200602
