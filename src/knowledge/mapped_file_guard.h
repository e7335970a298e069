#pragma once
// A file's pages mapped into memory vanish when another writer cuts the file
// short, and reading them then raises SIGBUS, which would end the program. While
// a range of such pages is watched here, a read of a vanished page finds zeros
// instead: the list holding them is read again from the file soon after anyway,
// when its next save finds the file changed.

#include <cstddef>

namespace ilvea::mapped_file_guard {

// Watches the file pages [begin, end), both page aligned. The handle for
// ownFront() and unwatch(), or -1 when too many ranges are watched already.
int watch(char* begin, char* end);
// Moves the anonymous pages `copy` (`bytes`, a page multiple) over the watched
// range's first pages that are still the file's: a copy of them made by the
// caller. False, and nothing changed, when the system refuses.
bool ownFront(int handle, void* copy, std::size_t bytes);
// Stops watching (the range is about to be unmapped, or holds no file page any more).
void unwatch(int handle);

} // namespace ilvea::mapped_file_guard
