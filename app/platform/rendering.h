#pragma once

#include <QString>

namespace velmoro {

// How windows draw. On a software OpenGL (llvmpipe and its kin) Qt Quick's own software renderer
// costs a fraction: it repaints only the parts that changed, where OpenGL redraws and presents
// the whole window for every frame (a sliding hint line or a 15 fps video cost a core's tenth
// to half at rest or playing). Video then goes through libmpv's software renderer too.
class Rendering {
public:
    // Before the application object. VELMORO_RENDERING=opengl or =software decides; otherwise
    // the renderer name that the probe program (velmoro-gl-probe, beside the program or in
    // ../libexec) reads from the OpenGL driver. The probe runs in its own process: opening
    // OpenGL here just to ask loads the driver (llvmpipe: 50 MB of LLVM) for the life of a
    // client that then draws without it. OpenGL contexts are shared application-wide only when
    // OpenGL draws.
    static void chooseBeforeApplication();
    // Once, after the application object and before the first window: applies the choice (asks
    // the driver in this process when no probe could). Returns whether the software renderer
    // was chosen.
    static bool choose();
    // The application-wide shared OpenGL context, made now if start-up did not make one (the
    // software path): the web engine needs it, and pays for it when a web page first shows.
    static void ensureSharedOpenGLContext();
    // The probe program's main: prints the renderer name, nothing when there is no OpenGL.
    static int probeMain(int argc, char** argv);
    // Whether an OpenGL renderer name ("llvmpipe (LLVM 15.0.6, 256 bits)") is a rasteriser on
    // the CPU.
    static bool isSoftwareRasterizer(const QString& glRenderer);
    // The renderer name of this machine's OpenGL, "" when it has none.
    static QString openGlRenderer();
};

} // namespace velmoro
