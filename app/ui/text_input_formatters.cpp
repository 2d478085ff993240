/*
 * Reshapes a line edit's text after each edit by the user. applyFormatters passes the edited value
 * through the formatters in list order: each one gets the unchanged value from before the edit and
 * the output of the formatter before it. installFormatters keeps one shared record of the last
 * accepted value. That record is written after each user edit and whenever the program sets the
 * text itself, so the next edit always has a correct "before".
 */
#include "ui/text_input_formatters.h"

#include <QLineEdit>

#include <algorithm>

TextEditingValue UpperCaseTextFormatter::format(const TextEditingValue &, const TextEditingValue &newValue) const
{
    const QString upper = newValue.text.toUpper();
    // Some letters grow in capitals (ß becomes SS): keep the cursor inside the text.
    return {upper, std::min(newValue.cursor, int(upper.size()))};
}

TextEditingValue LengthLimitingTextFormatter::format(const TextEditingValue &oldValue, const TextEditingValue &newValue) const
{
    // A text that already fits passes through unchanged, cursor included.
    if (newValue.text.size() <= m_max) return newValue;
    // When the field was already full, the whole edit is refused and the old value comes back.
    // With a limit of 5, old "abcde" and new "abcdeX" give "abcde".
    if (oldValue.text.size() == m_max) return oldValue;
    // Otherwise the text is cut at the end. With a limit of 5, old "abc" and a paste giving
    // "abcdefgh" with the cursor at 8 yield "abcde" with the cursor at 5.
    return {newValue.text.left(m_max), std::min(newValue.cursor, m_max)};
}

TextEditingValue AllowingTextFormatter::format(const TextEditingValue &, const TextEditingValue &newValue) const
{
    // The output starts empty with the cursor at 0.
    TextEditingValue out;
    for (qsizetype i = 0; i < newValue.text.size(); ++i) {
        if (!m_allowed(newValue.text[i])) continue;
        out.text.append(newValue.text[i]);
        // The cursor counts only the kept characters in front of it. With a digit filter, "a1b"
        // with the cursor at 3 becomes "ab" with the cursor at 2.
        if (i < newValue.cursor) ++out.cursor;
    }
    return out;
}

TextEditingValue applyFormatters(const TextInputFormatters &formatters, const TextEditingValue &oldValue, TextEditingValue newValue)
{
    for (const auto &formatter : formatters) newValue = formatter->format(oldValue, newValue);
    return newValue;
}

void installFormatters(QLineEdit *field, TextInputFormatters formatters)
{
    // The record is shared by both connections and lives as long as they do.
    auto last = std::make_shared<TextEditingValue>(TextEditingValue{field->text(), field->cursorPosition()});
    QObject::connect(field, &QLineEdit::textEdited, field, [field, formatters, last](const QString &text) {
        // The cursor is read from the field after the edit has moved it.
        const TextEditingValue formatted = applyFormatters(formatters, *last, {text, field->cursorPosition()});
        // setText resets the cursor, so the field is only rewritten when a formatter changed
        // something, and the cursor is then restored. setText emits textChanged, not textEdited,
        // so this handler does not run again.
        if (formatted.text != text) {
            field->setText(formatted.text);
            field->setCursorPosition(formatted.cursor);
        }
        *last = formatted;
    });
    // Text set by the program counts as the text before the next edit.
    QObject::connect(field, &QLineEdit::textChanged, field, [field, last](const QString &text) {
        // An unchanged text keeps the stored cursor rather than the field's current one.
        if (text != last->text) *last = {text, field->cursorPosition()};
    });
}
