#pragma once
// The program's reverse-DNS application id: the name of its desktop entry, of
// its AppStream metainfo and of its icon in the icon theme. Set in CMake, once.

namespace ilvea {

inline constexpr char kAppId[] = ILVEA_APP_ID;

} // namespace ilvea
