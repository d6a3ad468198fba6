/*
 * Tries the hints in order of precedence and returns at the first one that decides.
 */
#include "shell/ColorScheme.h"

TColorScheme SchemeOf(const TSchemeHints& hints)
{
    const QString forced = hints.forced.trimmed().toLower();
    if (forced == QLatin1String("dark"))
        return TColorScheme::Dark;
    if (forced == QLatin1String("light"))
        return TColorScheme::Light;
    // Any other forced text counts as no choice, and the next hints are asked.
    if (hints.portal == 1)
        return TColorScheme::Dark;
    if (hints.portal == 2)
        return TColorScheme::Light;
    const QString gtk = hints.gtkTheme.toLower();
    if (gtk.endsWith(QLatin1String(":dark")) || gtk.endsWith(QLatin1String("-dark")))
        return TColorScheme::Dark;
    // Both values must be known: an unknown window lightness of -1 would otherwise pass for darker
    // than the text.
    if (hints.windowLightness >= 0 && hints.textLightness >= 0 && hints.windowLightness < hints.textLightness)
        return TColorScheme::Dark;
    return TColorScheme::Light;
}
