@echo off
rem Example hatch program for OS/2. A real node would hand the file to its file-echo
rem processor here; this one says what it was asked to announce and records it in
rem HATCH.REC in the current directory: HATCH.CMD FILE AREA ["DESCRIPTION"].
rem It runs through CMD.EXE, and ORVANE.EXE gets the exit code it ends with.
echo hatch: announcing %1 into %2: %3
echo %1 %2 %3 >> HATCH.REC
