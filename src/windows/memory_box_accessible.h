#pragma once
// What screen readers see of the memory box: an editable multi-line text with
// its cursor and selection, as a QPlainTextEdit would offer it.

class QAccessibleInterface;
class QObject;
class QString;

namespace ilvea {

// For QAccessible::installFactory: the interface of a MemoryBox, else null.
QAccessibleInterface* memoryBoxAccessible(const QString& className, QObject* object);

} // namespace ilvea
