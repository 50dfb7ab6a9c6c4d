// Stands in for <strsafe.h> in the native fuzz builds: its functions are in the
// stand-in <windows.h>, beside the rest.
#pragma once

#include "windows.h"
