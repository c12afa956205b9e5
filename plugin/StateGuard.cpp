#include "StateGuard.h"

#include <juce_core/juce_core.h>

#include <cstring>
#include <string_view>

// Two faults of the framework's XML reader make some corrupt blobs dangerous. It steps over
// a multi-byte character by its first byte alone, so a broken sequence leads it past the end
// of the text; and a processing instruction followed by text inside an element makes it loop
// for ever. A state of ours is valid UTF-8 whose only processing instruction is the XML
// declaration at its start; any other text is no state of ours and is ignored like any
// unusable blob.
bool isSafeToParse (const void* data, int sizeInBytes)
{
    if (sizeInBytes <= 8)
        return false;

    const auto declaredLength = (int)juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    const auto length = juce::jmin (sizeInBytes - 8, declaredLength);
    const auto* text = static_cast<const char*> (data) + 8;

    if (length <= 0 || !juce::CharPointer_UTF8::isValidString (text, length))
        return false;

    // What the reader sees: the text up to its first zero byte.
    const std::string_view document (text, ::strnlen (text, (size_t)length));
    auto body = document.find_first_not_of (" \t\r\n");

    if (body != std::string_view::npos && document.compare (body, 2, "<?") == 0)
    {
        const auto declarationEnd = document.find ("?>", body);
        body = declarationEnd == std::string_view::npos ? document.size() : declarationEnd + 2;
    }

    return body == std::string_view::npos || document.find ("<?", body) == std::string_view::npos;
}
