#pragma once
// Exceptions of the record database. Each carries one clear message; the ones about files name the file.

#include <QString>
#include <stdexcept>

class EDbError : public std::runtime_error {
public:
    explicit EDbError(const QString& message)
        : std::runtime_error(message.toStdString())
        , message_(message)
    {
    }
    const QString& Message() const { return message_; }

private:
    QString message_;
};

// A table or its record map cannot be opened or created.
class EOpenCreateError : public EDbError {
public:
    using EDbError::EDbError;
};

// A value or record cannot be read (closed data source, record outside the table, file cut short).
class EDataReadError : public EDbError {
public:
    using EDbError::EDbError;
};

// A record, header or record map could not be written completely (full disk, removed medium).
class EDataWriteError : public EDbError {
public:
    using EDbError::EDbError;
};

// A value cannot be converted to the type asked for.
class EConvertTypeError : public EDbError {
public:
    using EDbError::EDbError;
};

// A property cannot be assigned in the present state.
class EPropertyAssignError : public EDbError {
public:
    using EDbError::EDbError;
};
