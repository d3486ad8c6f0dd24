#include "velmo/settings/debian_copyright.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QStringList>

namespace velmo {

namespace {

// A paragraph's fields by lower-cased name, each value's lines trimmed.
using Paragraph = QHash<QString, QStringList>;

QList<Paragraph> paragraphs(const QString &text)
{
    QList<Paragraph> result;
    Paragraph current;
    QString field;
    // Runs at each blank line and once after the loop, since the last paragraph may end without
    // one. Empty paragraphs are dropped, so several blank lines in a row do no harm.
    const auto close = [&] {
        if (!current.isEmpty())
            result.append(current);
        current.clear();
        field.clear();
    };
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        // This test has to come first: front() below needs a line that isn't empty.
        if (line.trimmed().isEmpty()) {
            close();
        } else if (line.front().isSpace()) {
            // A continuation; " ." stands for an empty line.
            if (!field.isEmpty()) {
                const QString value = line.trimmed();
                current[field].append(value == QLatin1String(".") ? QString() : value);
            }
        } else if (const qsizetype colon = line.indexOf(QLatin1Char(':')); colon > 0) {
            // A field repeated within one paragraph replaces the earlier value.
            field = line.left(colon).trimmed().toLower();
            current[field] = QStringList {line.mid(colon + 1).trimmed()};
        } else {
            // Forgetting the field keeps indented lines below this one from joining the previous
            // value.
            field.clear();
        }
    }
    close();
    return result;
}

QString firstLine(const Paragraph &paragraph, const QString &field)
{
    const QStringList lines = paragraph.value(field);
    return lines.isEmpty() ? QString() : lines.first();
}

} // namespace

DebianCopyright parseDebianCopyright(const QString &text)
{
    DebianCopyright copyright;
    const QList<Paragraph> all = paragraphs(text);
    if (all.isEmpty())
        return copyright;
    const Paragraph &header = all.first();
    copyright.machineReadable
        = firstLine(header, QStringLiteral("format")).contains(QLatin1String("/copyright-format/"));
    if (!copyright.machineReadable)
        return copyright;
    copyright.upstreamName = firstLine(header, QStringLiteral("upstream-name"));
    copyright.source = firstLine(header, QStringLiteral("source"));
    static const QRegularExpression space(QStringLiteral("\\s+"));
    for (const Paragraph &paragraph : all) {
        const QStringList patterns
            = paragraph.value(QStringLiteral("files")).join(QLatin1Char(' ')).split(space, Qt::SkipEmptyParts);
        if (!patterns.contains(QStringLiteral("*")))
            continue;
        copyright.filesLicence = firstLine(paragraph, QStringLiteral("license"));
        QStringList lines = paragraph.value(QStringLiteral("copyright"));
        lines.removeAll(QString());
        copyright.filesCopyright = lines.join(QLatin1Char('\n'));
        break;
    }
    return copyright;
}

} // namespace velmo
