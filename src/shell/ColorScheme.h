#pragma once
// Whether the windows are drawn light or dark, decided without a screen from what the desktop says:
//   1. SORVA_COLOR_SCHEME=dark|light (the administrator's choice, and the pictures of both looks);
//   2. the desktop's own setting, read through the freedesktop settings portal (org.freedesktop.appearance
//      color-scheme: 1 prefers dark, 2 prefers light, 0 says nothing), which GNOME, KDE and others keep;
//   3. a GTK theme named dark ($GTK_THEME "Adwaita:dark", "Yaru-dark");
//   4. the platform's palette: window colour darker than its text means a dark theme is already in force;
//   5. otherwise light.

#include <QString>

enum class TColorScheme { Light, Dark };

struct TSchemeHints {
    QString forced; // $SORVA_COLOR_SCHEME
    int portal = -1; // the portal's color-scheme value; -1 when there is no portal or no answer (yet)
    QString gtkTheme; // $GTK_THEME
    int windowLightness = -1; // the platform palette's window and text lightness (0..255); -1 unknown
    int textLightness = -1;
};

TColorScheme SchemeOf(const TSchemeHints& hints);
