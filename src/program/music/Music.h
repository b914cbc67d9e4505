// Background music through the module player driver.
#pragma once

#include "program/console/ShortString.h"

// Loads the module and starts it playing in the background, or writes one line saying why
// it could not.
void PlayModule(ShortString fileName);
// Stops the music if it plays; does nothing otherwise.
void StopModule();
