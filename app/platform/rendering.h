#pragma once

#include <QString>

namespace velmoro {

// How windows draw. On a software OpenGL (llvmpipe and its kin) Qt Quick's own software renderer
// costs a fraction: it repaints only the parts that changed, where OpenGL redraws and presents
// the whole window for every frame (a sliding hint line or a 15 fps video cost a core's tenth
// to half at rest or playing). Video then goes through libmpv's software renderer too.
class Rendering {
public:
    // Once, after the application object and before the first window. VELMORO_RENDERING=opengl
    // or =software decides; otherwise the OpenGL driver's renderer name does. Returns whether
    // the software renderer was chosen.
    static bool choose();
    // Whether an OpenGL renderer name ("llvmpipe (LLVM 15.0.6, 256 bits)") is a rasteriser on
    // the CPU.
    static bool isSoftwareRasterizer(const QString& glRenderer);
    // The renderer name of this machine's OpenGL, "" when it has none.
    static QString openGlRenderer();
};

} // namespace velmoro
