// Text for the terminal: bytes that come from files or from the command line
// (camera models, file names, library messages) shown so that they cannot
// move the cursor, change colours or hide what follows, and sizes in bytes
// as people read them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The text with every byte that is not printable shown as \xNN: control
// characters (C0, DEL and the C1 range), bidirectional overrides and bytes
// that are not part of valid UTF-8. Backslashes and double quotes are
// escaped as \\ and \", so the result can stand between quotes and be read
// back without doubt. Printable UTF-8 passes unchanged, and so do line
// breaks in text of several lines when newlines is kKeep.
enum class Newlines { kEscape, kKeep };
std::string EscapeText(std::string_view text, Newlines newlines = Newlines::kEscape);

// The length of the valid multi-byte UTF-8 sequence that starts at
// text[at], with its code point, or 0 when the bytes there are not one
// (a plain ASCII byte, overlong forms, surrogates and values beyond U+10FFFF
// included).
std::size_t Utf8Sequence(std::string_view text, std::size_t at, char32_t* codePoint);

// A byte count with a binary unit and one decimal ("512 bytes", "1.5 KiB",
// "3.0 GiB").
std::string FormatByteSize(std::uint64_t bytes);
