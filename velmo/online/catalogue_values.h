#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <optional>

// Reading and writing the values the catalogues exchange.
namespace velmo::ArtworkService {

using QueryItems = QList<QPair<QString, QString>>;

// "name=value" pairs in the given order, joined by "&", every value
// percent-encoded ("+" and "&" included).
QString encodedQuery(const QueryItems &items);
// The region of the user's locale in lower case, as the iTunes Search
// service takes it; "us" without one.
QString countryCode();
// An optional sign and decimal digits, nothing else, within range.
std::optional<int> decimalInteger(const QString &text);
// The text as an absolute http or https address.
std::optional<QUrl> webAddress(const QString &text);
// The year at the start of a catalogue date: its first four characters read
// as a decimal integer; nothing for a shorter date.
std::optional<int> leadingYear(const std::optional<QString> &date);

} // namespace velmo::ArtworkService
