// velmoro-gl-probe: prints the OpenGL renderer's name and exits. The client runs it before it
// starts, so that the driver it asks is loaded in this short-lived process, not in the client.
#include "platform/rendering.h"

int main(int argc, char** argv) { return velmoro::Rendering::probeMain(argc, argv); }
