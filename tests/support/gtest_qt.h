/*
 * Prints Qt strings, byte arrays and string lists as text in failed assertions; gtest finds these
 * overloads by argument type.
 */
#pragma once

// Readable gtest output for Qt values; force-included into every test.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString &value, std::ostream *os)
{
    *os << '"' << value.toStdString() << '"';
}

inline void PrintTo(const QByteArray &value, std::ostream *os)
{
    // Keeps failure messages short: 200 bytes print in full, 201 print as "QByteArray(201 bytes)".
    if (value.size() > 200)
        *os << "QByteArray(" << value.size() << " bytes)";
    else
        *os << '"' << value.toStdString() << '"';
}

inline void PrintTo(const QStringList &value, std::ostream *os)
{
    *os << '[' << value.join(QStringLiteral(", ")).toStdString() << ']';
}
