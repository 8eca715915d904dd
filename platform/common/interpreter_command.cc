#include "platform/common/interpreter_command.h"

bool HasExtension(const char* name, const char* extension) {
    int nameLength = Length(name);
    int extensionLength = Length(extension);
    if (nameLength < extensionLength) return false;
    const char* end = name + nameLength - extensionLength;
    for (int i = 0; i < extensionLength; ++i) {
        if (UpperAscii(end[i]) != UpperAscii(extension[i])) return false;
    }
    return true;
}

bool InterpreterTail(const char* batchFile, const char* tail, Text& interpreterTail) {
    if (3 + Length(batchFile) + 1 + Length(tail) > kTextCapacity) return false;
    interpreterTail = "/C ";
    Append(interpreterTail, batchFile);
    AppendByte(interpreterTail, ' ');
    Append(interpreterTail, tail);
    return true;
}
