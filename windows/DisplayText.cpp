// The program's UTF-8 texts to and from QString.
#include "windows/DisplayText.h"

namespace orvelle {

QString TextToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string QStringToText(const QString& text) {
    return text.toStdString();
}

} // namespace orvelle
