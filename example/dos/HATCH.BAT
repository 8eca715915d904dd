@ECHO OFF
REM Example hatch program. A real node would hand the file to its file-echo processor
REM here; this one only says what it was asked to announce: HATCH.BAT FILE AREA DESC.
REM It runs through COMMAND.COM, which ends with exit code 0 whatever the batch did:
REM ORVANE.COM cannot see a failure here: the file counts as hatched all the same.
ECHO hatch: announcing %1 into %2: %3 %4 %5 %6 %7
