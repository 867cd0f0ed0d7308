// Line 0 of the records that carry Win32 codes (file calls, partition reads): the message
// file's text, else the system's text for the code, else the module's fixed text.
#pragma once

#include "errlist/KeloError.h"

int SystemErrorLine(const CKeloError& error, char* buf, int size, const char* fallback);
