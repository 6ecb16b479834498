#pragma once

namespace platform {

// The installed desktop entry both programs belong to: share/applications/<name>.desktop, whose
// icon of the same name is also built into the programs.
inline constexpr char desktopEntryName[] = "local.mirosal.Kavrinet";
// That icon's name in the icon theme (hicolor), as the entry's Icon key gives it.
inline constexpr const char* applicationIconName = desktopEntryName;
// What the entry says of the program (its Comment, and Comment[ko]); the login item's entry says
// the same, as desktops show it in their lists of programs started at login.
inline constexpr char desktopEntryComment[] = "Watches the external storage drives attached to this computer";
inline constexpr char desktopEntryKoreanComment[] = "외장 드라이브의 연결과 활동을 빠르게 확인하세요.";

}  // namespace platform
