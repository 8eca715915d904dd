// The set-aside of a system whose files stay open while a child runs: nothing is closed,
// each file's length is noted before the child and compared after it, so that a file of
// the run's that a child cut, or wrote anew in its place, is told from the one the run
// made.
#pragma once

#include "platform/system_binding.h"

int32_t NoteLength(SystemBinding& binding, FileHandle handle, SystemBinding::AsideFile& aside);
// 0 unless `sameLength` and the file holds another length now: then 2, the handle closed.
int32_t CheckLength(SystemBinding& binding, FileHandle handle, bool sameLength,
                    const SystemBinding::AsideFile& aside);
