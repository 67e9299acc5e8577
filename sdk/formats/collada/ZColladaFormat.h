#pragma once

namespace vyxplugins_200602
{
// Registers the COLLADA format's writer and reader over its standard descriptor. Call at start-up,
// after RegisterStandardFormats (which undoes it).
void RegisterColladaFormat();
} // namespace vyxplugins_200602
