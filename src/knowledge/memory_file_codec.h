#pragma once
// memory.txt's byte form, shared by the record list and the memory editor.
// Reading: a UTF-8 byte-order mark is remembered so that it can be written back;
// after a UTF-16 one (FF FE little-endian, FE FF big-endian) the text is decoded
// to UTF-8; CR LF, LF and a lone CR each end a line. Writing: UTF-8, lines ended
// by CR LF.

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace ilvea::memory_file {

inline constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
// What the program writes after each line.
inline constexpr std::string_view kLineEnd = "\r\n";

// How a file's text is encoded, as its start tells. The "unmarked" UTF-16 forms
// have no byte-order mark: their zero high bytes give them away, and read as
// UTF-8 they would be rewritten as neither UTF-16 nor UTF-8.
enum class Mark {
    none,
    utf8,
    utf16LittleEndian,
    utf16BigEndian,
    utf16LittleEndianUnmarked,
    utf16BigEndianUnmarked
};

// How many of a file's first bytes markOf looks at.
inline constexpr std::size_t kMarkSample = 4096;

// The encoding `fileBytes` starts with: its byte-order mark, or for a file
// without one, UTF-16 when its first kMarkSample bytes look like it beyond
// doubt (zero bytes on one side of the pairs, line breaks as UTF-16 units);
// otherwise none, and the bytes are read as they are.
Mark markOf(std::string_view fileBytes);
std::size_t markSize(Mark mark);
inline bool isUtf16(Mark mark) {
    return mark == Mark::utf16LittleEndian || mark == Mark::utf16BigEndian ||
           mark == Mark::utf16LittleEndianUnmarked || mark == Mark::utf16BigEndianUnmarked;
}
// Whether the text is written back with the UTF-8 mark: when it came with a mark.
inline bool keepsAMark(Mark mark) {
    return mark == Mark::utf8 || mark == Mark::utf16LittleEndian || mark == Mark::utf16BigEndian;
}

// The text of a file that starts with `mark`, after the mark, as UTF-8: a view
// into `fileBytes`, or for UTF-16 the text decoded into `decoded`. Unpaired
// surrogates and a dangling last byte become one U+FFFD each.
std::string_view textOf(std::string_view fileBytes, Mark mark, std::string& decoded);

// Cuts text fed in pieces of any size into lines. CR LF, LF and a lone CR each
// end a line, also when a CR LF is split between two pieces. `onText` receives
// the lines' bytes without their line breaks, in order and possibly a line in
// several parts; `onBreak` is called at each line break.
class LineSplitter {
public:
    template <class OnText, class OnBreak>
    void feed(std::string_view piece, OnText&& onText, OnBreak&& onBreak);

private:
    // The last piece ended with a CR: an LF at the start of the next belongs to it.
    bool afterCr_ = false;
};

// `text` with each of its line breaks (CR LF, LF or lone CR) as one LF.
std::string withLfBreaks(std::string_view text);

// The file form of `text` whose line breaks are LFs: the UTF-8 mark first when
// asked for, and each LF written as CR LF. Nothing is added at the end.
std::string fileFormOfText(std::string_view text, bool utf8Mark);

template <class OnText, class OnBreak>
void LineSplitter::feed(std::string_view piece, OnText&& onText, OnBreak&& onBreak) {
    const char* read = piece.data();
    const char* const end = read + piece.size();
    if (afterCr_ && read < end) {
        if (*read == '\n')
            ++read;
        afterCr_ = false;
    }
    // The next LF is remembered so that lone CRs in a long line do not rescan it.
    const char* nextLf = nullptr;
    while (read < end) {
        if (nextLf == nullptr || nextLf < read) {
            nextLf = static_cast<const char*>(std::memchr(read, '\n', end - read));
            if (nextLf == nullptr)
                nextLf = end;
        }
        const char* lineBreak = static_cast<const char*>(std::memchr(read, '\r', nextLf - read));
        if (lineBreak == nullptr)
            lineBreak = nextLf;
        onText(std::string_view(read, static_cast<std::size_t>(lineBreak - read)));
        if (lineBreak == end)
            break; // the line goes on in the next piece, or is the unended last one
        onBreak();
        read = lineBreak + 1;
        if (*lineBreak == '\r') {
            if (read == end)
                afterCr_ = true;
            else if (*read == '\n')
                ++read;
        }
    }
}

} // namespace ilvea::memory_file
