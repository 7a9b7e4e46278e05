/*
 * Refuses an edit once the text would pass the limit in GB18030 bytes; a length equal to it is
 * accepted.
 */
#include "people/GbLengthValidator.h"

#include "core/TextCodec.h"

namespace tessaly {

GbLengthValidator::GbLengthValidator(int maxBytes, QObject* parent)
    : QValidator(parent), m_maxBytes(maxBytes) {}

QValidator::State GbLengthValidator::validate(QString& input, int&) const {
    return textcodec::gbByteLength(input) <= m_maxBytes ? Acceptable : Invalid;
}

}  // namespace tessaly
