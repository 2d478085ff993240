/*
 * Parses with exceptions off; invalid text yields a discarded value, read as false.
 */
#include "baselines/json_library.h"

#include <nlohmann/json.hpp>

bool jsonLibraryParses(const QByteArray &text)
{
    return !nlohmann::json::parse(text.cbegin(), text.cend(), nullptr, false).is_discarded();
}
