#pragma once

#include <QValidator>

namespace tessaly {

// Limits a line edit to a number of GB18030 bytes, the unit in which the register's column
// widths count: typing or pasting that would make the text longer is refused.
class GbLengthValidator : public QValidator {
    Q_OBJECT
public:
    explicit GbLengthValidator(int maxBytes, QObject* parent = nullptr);

    int maxBytes() const { return m_maxBytes; }
    State validate(QString& input, int& pos) const override;

private:
    int m_maxBytes;
};

}  // namespace tessaly
