#pragma once
// OpenGL 3.3 core entry points through libepoxy, which looks each function up
// in whatever driver the context came from (Mesa, a vendor's libGL, GLES), so
// the window needs no link-time GL symbols of a particular library.
#include <epoxy/gl.h>
