#pragma once
// The XML-like text of the state files: a writer that builds it by concatenation and a small
// position-based scanner that reads it back (attribute-only elements, five named entities, no
// declaration, comments or character references). It accepts what the writer produces plus
// attribute order, extra spaces around "=" and single quotes; it is not a general XML parser.
//
// Positions are 1-based byte offsets into the UTF-8 text; 0 means "none". All markup is ASCII,
// so positions found by one call can be passed to the next unchanged; only the numbers quoted in
// error messages count bytes where a UTF-16 count would count characters.
//
// A search range (start, limit) admits matches that begin within it; a match that begins within
// it and runs past limit is malformed. Malformed elements and attributes raise EXmlFormatError;
// conversion errors of the typed readers raise EConvertError. Not-found is never an error.
//
// Pure functions, thread-safe (the file functions touch only the file they are given).
#include "Base/ByteStream.h"
#include "Base/Exceptions.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace OrvoStore {

// "Errore: Carattere %d. L'elemento XML \"%s\" non è ben formato!" and the attribute form.
class EXmlFormatError : public EAcException {
public:
    using EAcException::EAcException;
};

// Where one element lies. Attribute positions are both 0 when there are no attributes; content
// positions are both 0 when there is no content (always so for a self-closing element).
struct TXmlElement {
    int ElementStart = 0;  // its opening "<"
    int ElementEnd = 0;    // its final ">"
    int AttrStart = 0;     // first position after the element name
    int AttrEnd = 0;       // last position before the ">" (or "/>") of the start tag
    int ContentStart = 0;  // first position after the ">" of the start tag
    int ContentEnd = 0;    // last position before the "<" of the closing tag
};

// ---- Building text ----

// "&" "<" ">" "\"" "'" to their five named entities ("&" first).
std::string XmlEncode(const std::string& text);
// The five entities back to their characters ("&amp;" last); any other "&" sequence stays.
std::string XmlDecode(const std::string& text);
// Appends the text unchanged ("<App ", "/>", "<files> ", "</files>" ...).
void XmlAddText(std::string& xml, const std::string& text);
// Appends name="encoded value" and one space.
void XmlAddAttribute(std::string& xml, const std::string& name, const std::string& value);

// ---- Scanning text ----

// The first element `name` (case-sensitive) whose "<" lies in (start, limit).
bool XmlFindElement(const std::string& name, const std::string& text, int start, int limit,
                    TXmlElement& element);

// The decoded value of attribute `name` in (start, limit), usually an element's attribute area.
bool XmlFindAttribute(const std::string& name, const std::string& text, int start, int limit,
                      std::string& value);
// As above, first searching (cursor, limit) when the cursor is 0 or more, then (start, limit).
// On success the cursor moves right after the closing quote (at most limit); on failure it stays.
// Callers set the cursor to the attribute-area start and read attributes in written order.
bool XmlFindAttribute(const std::string& name, const std::string& text, int start, int limit,
                      int& cursor, std::string& value);

// Typed readers: the attribute's value, or the default when the attribute is absent.
std::string XmlReadString(const std::string& name, const std::string& text, const std::string& defaultValue,
                          int start, int limit);
std::string XmlReadString(const std::string& name, const std::string& text, const std::string& defaultValue,
                          int start, int limit, int& cursor);
std::int32_t XmlReadInteger(const std::string& name, const std::string& text, std::int32_t defaultValue,
                            int start, int limit);
std::int32_t XmlReadInteger(const std::string& name, const std::string& text, std::int32_t defaultValue,
                            int start, int limit, int& cursor);
std::int64_t XmlReadInt64(const std::string& name, const std::string& text, std::int64_t defaultValue,
                          int start, int limit);
std::int64_t XmlReadInt64(const std::string& name, const std::string& text, std::int64_t defaultValue,
                          int start, int limit, int& cursor);
// Decimal separator of the user's locale (LocaleFormat.h).
double XmlReadFloat(const std::string& name, const std::string& text, double defaultValue, int start,
                    int limit);
double XmlReadFloat(const std::string& name, const std::string& text, double defaultValue, int start,
                    int limit, int& cursor);
bool XmlReadBoolean(const std::string& name, const std::string& text, bool defaultValue, int start,
                    int limit);
bool XmlReadBoolean(const std::string& name, const std::string& text, bool defaultValue, int start,
                    int limit, int& cursor);

// ---- Files ----

// The file's lines joined with CR LF, with a CR LF after the last one (an empty file gives "").
// The encoding comes from the byte-order mark (UTF-8, UTF-16 LE or BE); without a mark the bytes
// are code page 1252. A missing or unreadable file raises EOSError.
void XmlLoadFromFile(const std::string& fileName, std::string& text);
// False, writing nothing, when the file's folder does not exist (a bare name means the current
// folder). Otherwise writes EF BB BF, the text and CR LF, replacing the file as a whole (a new
// file is written beside it and renamed over it, so an interruption never leaves half a file)
// and answers true. The replaced file's permissions are kept; `ownerOnly` makes the file
// readable by its owner alone (for files holding scrambled secrets). Write errors raise EOSError.
bool XmlSaveToFile(const std::string& fileName, const std::string& text, bool ownerOnly = false);

// ---- Other text helpers ----

// The whole stream as upper-case hexadecimal, two digits per byte; leaves the position at the end.
std::string StreamToHex(TMemoryStream& stream);
// A new stream of (text length div 2) bytes from pairs of hexadecimal digits (either case);
// null when a pair is not hexadecimal.
std::unique_ptr<TMemoryStream> HexToStream(const std::string& text);

// Splits at every separator: "a.b" -> a,b; "a.b." -> a,b; ".a" -> "",a; "a..b" -> a,"",b;
// "" -> nothing. An empty separator gives the whole text as one item.
std::vector<std::string> SplitText(const std::string& text, const std::string& separator);
// Replaces every occurrence, left to right, never searching inside inserted text.
void ReplaceText(std::string& text, const std::string& from, const std::string& to);
// A copy with every `from` byte replaced by `to` (ASCII characters).
std::string ReplaceChar(const std::string& text, char from, char to);
// StrToBool and StrToInt64 (Convert.h) answering false and 0 for bad text.
bool SafeStrToBool(const std::string& text);
std::int64_t SafeStrToInt64(const std::string& text);
// Every line break (CR, LF or CR LF) as CR LF.
std::string ToCRLF(const std::string& text);

} // namespace OrvoStore
