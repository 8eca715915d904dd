@echo off
rem Example hatch program. A real node would hand the file to its file-echo processor
rem here; this one only says what it was asked to announce: hatch.bat FILE AREA [DESC].
rem It runs through cmd.exe, and orvane-win32.exe gets the exit code it ends with:
rem anything but 0 says that nothing was announced, and the next run tries again.
echo hatch: announcing %1 into %2: %~3
exit /b 0
