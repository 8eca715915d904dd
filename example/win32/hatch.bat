@echo off
rem Example hatch program. A real node would hand the file to its file-echo processor
rem here; this one only says what it was asked to announce: hatch.bat FILE AREA [DESC].
rem It runs through cmd.exe, and orvane-win32.exe gets the exit code it ends with.
echo hatch: announcing %1 into %2: %~3
exit /b 0
