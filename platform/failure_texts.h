// What the report of a checked failure calls each I/O status.
#pragma once

#include <stdint.h>

#include "platform/text.h"

Text FailureText(int32_t status);
