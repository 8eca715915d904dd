// The keeping of the skip names of the systems with memory to spare (system_facts.h's
// NameKeeping): in the scratch area the logic lends, each name a length byte and its
// upper-cased bytes, one after the other, and once they are all in, a table of slots
// behind them for the lookups.
#pragma once

#include "platform/system_facts.h"

extern const NameKeeping kSpareNameKeeping;
