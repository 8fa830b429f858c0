#pragma once

#include <QString>
#include <exception>

// Error raised by the platform layer; shown by the error boundary in the standard error box.
class Exception : public std::exception {
public:
    explicit Exception(QString message)
        : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString& Message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A named resource is not compiled into the program.
class EResNotFound : public Exception {
public:
    using Exception::Exception;
};

// The settings store could not be written.
class ERegistryException : public Exception {
public:
    using Exception::Exception;
};

// A print could not be started or completed.
class EPrinter : public Exception {
public:
    using Exception::Exception;
};

// The system had no timer to give.
class EOutOfResources : public Exception {
public:
    using Exception::Exception;
};
