// The status title: each status line of the log, mapped from CP866 to Windows-1251, in
// the console window's title where the system shows one.
#pragma once

#include <stdint.h>

#include "platform/services/platform_services.h"
#include "platform/text.h"

uint8_t MapTitleChar(uint8_t c);
Text MapTitleText(const Text& text);
void SetStatusTitle(PlatformServices& platform, const Text& title);
