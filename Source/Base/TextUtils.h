#pragma once
// Text and path helpers that need no operating system: separators, quoting, file-name cleaning,
// padding, GUID texts, 8-bit decoding and case-insensitive comparison. Paths use "/" as the
// separator; the backslash forms serve registry key paths, which keep "\". Every function
// returns a new string and is thread-safe.
#include <cstddef>
#include <string>

namespace OrvoStore {

// Folder paths: "/" appended when the text is not empty and lacks it; one final "/" removed.
std::string IncludeTrailingPathDelimiter(const std::string& path);
std::string ExcludeTrailingPathDelimiter(const std::string& path);
// The same with "\" (registry key paths such as "SOFTWARE\Orvo\").
std::string IncludeTrailingBackslash(const std::string& key);
std::string ExcludeTrailingBackslash(const std::string& key);
// Removes every final "/".
std::string StripTrailingSlashes(const std::string& text);
// Folder names with exactly one final "/": repeated ones collapse, a missing one is added; ""
// stays "" (an empty name never stands for the root).
std::string WithOneTrailingSlash(const std::string& path);
// Every final "/" removed, but the root "/" stays itself.
std::string WithoutTrailingSlashes(const std::string& path);
// Trims blanks; a non-empty result not starting with "/" gets one in front.
std::string EnsureLeadingSlash(const std::string& text);
// Removes one leading "\" (a registry key given as "\SOFTWARE\...").
std::string StripLeadingBackslash(const std::string& key);
// A non-empty text gets a double quotation mark at each end that lacks one.
std::string QuotePath(const std::string& path);
std::string SlashesToBackslashes(const std::string& text);
std::string BackslashesToSlashes(const std::string& text);
// Replaces each of: space \ / : * + ? " > < | # % { } ^ [ ] ` by the replacement (callers pass ""
// to remove them).
std::string MakeValidFileName(const std::string& text, const std::string& replacement);
// Cut to n characters, or filled with ch on the right up to n (characters, not bytes).
std::string PadRightTo(const std::string& text, std::size_t n, char32_t ch);
// Filled with ch on the left up to n characters; a longer text keeps its last n characters.
std::string PadLeftTo(const std::string& text, std::size_t n, char32_t ch);
// Removes every "{" and "}".
std::string StripBraces(const std::string& text);
// A new random (version 4) GUID: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case.
std::string NewGUIDString();

// Code pages understood by MultiByteToText.
constexpr int CP_UTF8 = 65001;
constexpr int CP_WINDOWS_1252 = 1252;
constexpr int CP_LATIN1 = 28591;
constexpr int CP_US_ASCII = 20127;
// Decodes `length` bytes of the code page to UTF-8 (invalid UTF-8 gives U+FFFD, bytes above 127
// in US-ASCII give "?"); a negative length means up to the terminating zero byte. Other code
// pages raise EConvertError.
std::string MultiByteToText(const char* bytes, int codePage, int length);

// Case mapping of ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic letters: the program's one
// set of case-insensitive helpers (names, paths, header fields). Bytes that are not valid UTF-8
// are kept unchanged, and every case pair has the same UTF-8 length, so byte offsets carry over.
std::string TextUpperCase(const std::string& text);
std::string TextLowerCase(const std::string& text);
char32_t UpperCaseOf(char32_t codePoint);
char32_t LowerCaseOf(char32_t codePoint);
// Case-insensitive comparison (by upper-case code points): < 0, 0, > 0.
int CompareText(const std::string& a, const std::string& b);
bool SameText(const std::string& a, const std::string& b);
// Byte offset of the first case-insensitive occurrence of `needle` in `text` (valid UTF-8),
// npos when none.
std::size_t TextPos(const std::string& needle, const std::string& text);

// The text without leading and trailing blanks (control characters and the space).
std::string Trim(const std::string& text);
// True when the UTF-8 text holds a control character: C0 (below U+0020), DEL or C1 (U+0080 to
// U+009F). Such characters split log records and reach terminals as escape sequences.
bool HasControlCharacters(const std::string& text);

} // namespace OrvoStore
