#pragma once

namespace vyxplugins_200602
{
// Registers the Collada format's writer over its standard descriptor. Call at start-up,
// after RegisterStandardFormats (which undoes it).
void RegisterColladaFormat();
} // namespace vyxplugins_200602
