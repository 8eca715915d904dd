// What the report of a checked failure calls each I/O status.
#pragma once

#include <stdint.h>

#include "platform/text.h"

Text FailureText(int32_t status);

// "Runtime error 002: File not found": the report of the systems that name the failure.
Text NamedFailureReport(int32_t status);
// "Runtime error 002 at 0F3A:01C4.": the report that names where the program stopped.
// Both are one console line, written with the system's line end.
Text CodeLocationReport(int32_t status, uint16_t segment, uint16_t offset);
