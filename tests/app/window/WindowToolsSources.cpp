// The recorder and the inspector's model need no window: their sources are
// compiled into this test program like the scenario runner's.
#include "app/window/InspectorModel.cpp"
#include "app/window/Recorder.cpp"
