/*
 * Turns numbers, dates and build data into short English texts, with no state kept between calls.
 * remainingTimeSentence wraps the text of remainingDurationText, and buildInfoDictionary produces
 * the kind of map that versionLine reads. Unusable numbers such as NaN are caught before they are
 * rounded or formatted.
 */
#include "velmo/settings/settings_texts.h"

#include "platform/build_info.h"

#include <cmath>

namespace velmo {

QString gainText(double gainDb)
{
    // llround has no defined result for NaN or infinity, so those count as 0. The zero case
    // returns early because the signed format would print "+0 dB", for example for -0.4.
    const long long rounded = std::isfinite(gainDb) ? std::llround(gainDb) : 0;
    if (rounded == 0)
        return QStringLiteral("0 dB");
    return QString::asprintf("%+lld dB", rounded);
}

QString outputRateText(double sampleRate)
{
    // Written as a negation so that NaN, for which every comparison is false, lands here together
    // with zero and negative rates.
    if (!(sampleRate > 0))
        return QStringLiteral("rate follows device");
    if (sampleRate >= 1000)
        return QString::asprintf("%.1f kHz", sampleRate / 1000);
    return QStringLiteral("%1 Hz").arg(qint64(sampleRate));
}

QString remainingText(Date end, Date now)
{
    const double interval = end.secondsSince(now);
    // An end already past gives a negative interval and also reads "0:00". Minutes are not split
    // into hours: 125.9 seconds gives "2:05" and 3600 gives "60:00".
    const qint64 seconds = interval < 1 ? 0 : qint64(interval);
    return QString::asprintf("%lld:%02lld", seconds / 60, seconds % 60);
}

QString remainingDurationText(double seconds)
{
    // Rounding comes before the unit is chosen, so 59.6 becomes 60 and reads "1 min", not "60
    // sec". NaN and infinity count as one second.
    const long long whole = std::max(1LL, std::isfinite(seconds) ? std::llround(seconds) : 1LL);
    if (whole < 60)
        return QStringLiteral("%1 sec").arg(whole);
    if (whole % 60 == 0)
        return QStringLiteral("%1 min").arg(whole / 60);
    return QStringLiteral("%1 min %2 sec").arg(whole / 60).arg(whole % 60);
}

QString remainingTimeSentence(std::optional<double> seconds, qint64 completed, const QString &beforeFirst)
{
    if (seconds)
        return QStringLiteral("About ") + remainingDurationText(*seconds) + QStringLiteral(" remaining");
    return completed != 0 ? QStringLiteral("Almost done…") : beforeFirst;
}

QString versionLine(const QVariantMap &info)
{
    const auto text = [&info](const char *key) -> std::optional<QString> {
        const QVariant value = info.value(QLatin1String(key));
        // The type is compared exactly, so a number stored under the key is treated as missing and
        // is not converted to text.
        if (value.typeId() != QMetaType::QString)
            return std::nullopt;
        return value.toString();
    };
    const QString version = text("CFBundleShortVersionString").value_or(QStringLiteral("1.0"));
    const QString build = text("CFBundleVersion").value_or(QString());
    if (build.isEmpty())
        return QStringLiteral("Version ") + version;
    return QStringLiteral("Version %1 (%2)").arg(version, build);
}

QVariantMap buildInfoDictionary()
{
    QVariantMap info {{QStringLiteral("CFBundleShortVersionString"), BuildInfo::version()}};
    const QString build = BuildInfo::buildNumber();
    // The key is left out for an unknown build number, which makes versionLine drop the
    // parentheses.
    if (build != QLatin1String("unknown"))
        info.insert(QStringLiteral("CFBundleVersion"), build);
    return info;
}

} // namespace velmo
