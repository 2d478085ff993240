#pragma once
// Rules that reshape what is typed into a line edit, applied in a fixed order after every edit: each
// sees the text before the edit and the text the previous rule left.

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QLineEdit;

struct TextEditingValue {
    QString text;
    int cursor = 0;
};

class TextInputFormatter {
public:
    virtual ~TextInputFormatter() = default;
    virtual TextEditingValue format(const TextEditingValue &oldValue, const TextEditingValue &newValue) const = 0;
};

// The typed text in capitals; the cursor stays where it was.
class UpperCaseTextFormatter : public TextInputFormatter {
public:
    TextEditingValue format(const TextEditingValue &oldValue, const TextEditingValue &newValue) const override;
};

// At most this many characters: a longer text is cut at the end, and a full field takes no more.
class LengthLimitingTextFormatter : public TextInputFormatter {
public:
    explicit LengthLimitingTextFormatter(int maxLength) : m_max(maxLength) {}
    TextEditingValue format(const TextEditingValue &oldValue, const TextEditingValue &newValue) const override;

private:
    int m_max;
};

// Keeps only the characters that the rule allows.
class AllowingTextFormatter : public TextInputFormatter {
public:
    explicit AllowingTextFormatter(std::function<bool(QChar)> allowed) : m_allowed(std::move(allowed)) {}
    TextEditingValue format(const TextEditingValue &oldValue, const TextEditingValue &newValue) const override;

private:
    std::function<bool(QChar)> m_allowed;
};

using TextInputFormatters = QList<std::shared_ptr<const TextInputFormatter>>;

// The text after the edit, run through the rules in order.
TextEditingValue applyFormatters(const TextInputFormatters &formatters, const TextEditingValue &oldValue, TextEditingValue newValue);
// Runs the rules on every edit of the field by its user.
void installFormatters(QLineEdit *field, TextInputFormatters formatters);
