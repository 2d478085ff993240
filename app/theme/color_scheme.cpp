/*
 * Gives pointers to every colour role of one scheme, so a caller can walk all the roles in one
 * loop to write a scheme out or fill one in.
 */
#include "theme/color_scheme.h"

std::array<QColor *, ColorScheme::kRoleCount> ColorScheme::roles()
{
    // The order here must follow the declarations; listing fewer than kRoleCount entries still
    // compiles and leaves null pointers at the end of the array.
    return {&primary, &onPrimary, &primaryContainer, &onPrimaryContainer, &inversePrimary, &secondary, &onSecondary,
            &secondaryContainer, &onSecondaryContainer, &tertiary, &onTertiary, &tertiaryContainer,
            &onTertiaryContainer, &error, &onError, &errorContainer, &onErrorContainer, &surface, &onSurface,
            &surfaceVariant, &onSurfaceVariant, &surfaceDim, &surfaceBright, &surfaceContainerLowest,
            &surfaceContainerLow, &surfaceContainer, &surfaceContainerHigh, &surfaceContainerHighest,
            &inverseSurface, &onInverseSurface, &outline, &outlineVariant, &shadow, &scrim, &surfaceTint};
}
