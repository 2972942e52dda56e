#pragma once
// The system calls the Windows tests of the modules above the platform make beside the
// platform interfaces, to prepare the real machine and to look at it from outside the
// code under test: temporary folders and files, the process id and tick count, events,
// raw registry values, and the system's own view of a window (visibility, parent, keys,
// a rich edit control's Unicode text). Only the platform layer includes the system's
// headers; those tests include this one.
#include <windows.h>
#include <richedit.h>
