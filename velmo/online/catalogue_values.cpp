/*
 * Turns typed values into catalogue query text and reads catalogue text back. Each reader returns
 * an empty optional when the text does not fit, so callers test one result instead of handling
 * errors.
 */
#include "velmo/online/catalogue_values.h"

#include "platform/network_session.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

namespace velmo::ArtworkService {

QString countryCode()
{
    const QLocale::Territory territory = QLocale().territory();
    if (territory == QLocale::AnyTerritory)
        return QStringLiteral("us");
    return QLocale::territoryToCode(territory).toLower();
}

QString encodedQuery(const QueryItems &items)
{
    QStringList pairs;
    // Names go in unencoded, so they must already be plain query text.
    for (const auto &[name, value] : items)
        pairs.append(name + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value)));
    return pairs.join(QLatin1Char('&'));
}

std::optional<int> decimalInteger(const QString &text)
{
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    // toInt alone would accept surrounding spaces, so the pattern comes first; toInt then catches
    // overflow, and "2147483648" gives nothing.
    if (!integer.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

std::optional<QUrl> webAddress(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!isWebAddress(url))
        return std::nullopt;
    return url;
}

std::optional<int> leadingYear(const std::optional<QString> &date)
{
    if (!date || date->size() < 4)
        return std::nullopt;
    return decimalInteger(date->left(4));
}

} // namespace velmo::ArtworkService
