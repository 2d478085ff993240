#pragma once
// The one failure of content reading: a file missing from the bundle, bytes that are not UTF-8, JSON of the
// wrong shape. Readers throw it and never return a partly read record.

#include <QString>

#include <stdexcept>

class ContentError : public std::runtime_error {
public:
    explicit ContentError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};
