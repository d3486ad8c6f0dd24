/*
 * Lists the design system's accents, text styles and symbols as names for QML, each list built
 * anew from its table and in the table's order.
 */
#include "velmo/design/gallery_model.h"

#include "velmo/design/mac_accent.h"
#include "velmo/design/symbol_table.h"
#include "velmo/design/typography.h"

namespace velmo {

GalleryModel::GalleryModel(QObject *parent) : QObject(parent)
{ }

QStringList GalleryModel::accents() const
{
    QStringList names;
    for (MacAccent accent : kAllAccents)
        names << toText(accent);
    return names;
}

QStringList GalleryModel::textStyles() const
{
    QStringList names;
    for (TextStyle style : allTextStyles())
        names << QString::fromLatin1(textStyleSpec(style).name);
    return names;
}

QStringList GalleryModel::symbols() const
{
    // A symbol with several rows in the table would appear once for each row.
    QStringList names;
    for (const SymbolGlyph &row : symbolGlyphs())
        names << QString::fromLatin1(row.symbol);
    return names;
}

} // namespace velmo
