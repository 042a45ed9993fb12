// Conversions between the program's texts (UTF-8) and the QString of the widgets.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace orvelle {

// TEXT (UTF-8) for display; an invalid UTF-8 sequence shows as the replacement character.
QString TextToQString(std::string_view text);

// TEXT as UTF-8.
std::string QStringToText(const QString& text);

} // namespace orvelle
