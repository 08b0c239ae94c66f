// The engine's create / release pair: the one place that knows the driver classes.
// The app (and whatever starts an engine on a real driver) links this library; the
// render front end links none.
#pragma once

#include "render/driver_type.h"

// Creates the process's engine on the driver asked for; a second call keeps the first
// engine and succeeds.
bool CreateEngine(DriverType driver);
void DestroyEngine();
