// Whole-file reading with a size limit, text files of unknown encoding into
// lines, and UTF-8 text writing. Shared by the plug-in and the launcher.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "uReaderLimits.h"

using TByteArray = std::vector<std::uint8_t>;
using TLines = std::vector<std::u16string>;

// The whole file; empty when it cannot be opened or read, or is larger than
// maxSize (an empty file reads as empty too).
TByteArray ReadFileBytesW(const std::u16string& path, std::uint64_t maxSize = MaxReadableFileSize);

// Replaces Lines with the lines of a UTF-16 LE (FF FE), UTF-8 (EF BB BF) or
// unsigned UTF-8 text file; invalid UTF-8 becomes "?". Empty on any failure.
// At most MaxTextLines lines: a file of nothing but line breaks must not
// become tens of millions of strings.
void LoadTextLinesAuto(const std::u16string& path, TLines& lines);
// Decoding and line splitting of LoadTextLinesAuto on bytes already read.
void DecodeTextLines(const TByteArray& bytes, TLines& lines);

// The only error the system raises: a file that SaveTextLinesUTF8 cannot create.
class ECannotCreate : public std::runtime_error {
public:
    explicit ECannotCreate(const std::u16string& path);
    std::u16string Message;  // "Cannot create " + path
};

// Writes EF BB BF and every line in UTF-8 followed by CR LF. Throws
// ECannotCreate when the file cannot be created or written in full; a file
// that could not be written in full is deleted.
void SaveTextLinesUTF8(const std::u16string& path, const TLines& lines);
