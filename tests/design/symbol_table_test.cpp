// Every symbol the views draw is a glyph of the bundled icon font.
#include "velmo/design/symbol_table.h"

#include <QDirIterator>
#include <QFile>
#include <QPainterPath>
#include <QRawFont>
#include <QRegularExpression>

using namespace velmo;

namespace {

QRawFont bundledFont()
{
    QFile file(symbolFontPath());
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << "the icon font is not among the resources";
    return QRawFont(file.readAll(), 24);
}

// Symbol names written literally in the application's sources: Icon names
// and glyph look-ups in QML, symbolName(…) in C++.
QStringList namesInSources()
{
    static const QRegularExpression qmlIcon(QStringLiteral(R"re(\bIcon\s*\{[^{}]*?\bname:\s*"([^"]+)")re"));
    static const QRegularExpression qmlGlyph(QStringLiteral(R"re(Symbols\.glyph\(\s*"([^"]+)")re"));
    static const QRegularExpression cpp(QStringLiteral(R"re(\bsymbolName\(\s*"([^"]+)"\s*\))re"));
    QStringList names;
    QDirIterator files(QStringLiteral(VELMO_SOURCE_DIR "/velmo"), {"*.qml", "*.h", "*.cpp"}, QDir::Files,
        QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        const bool qml = path.endsWith(QLatin1String(".qml"));
        for (const QRegularExpression *pattern :
            qml ? QList<const QRegularExpression *> {&qmlIcon, &qmlGlyph} : QList<const QRegularExpression *> {&cpp}) {
            for (const QRegularExpressionMatch &match : pattern->globalMatch(text))
                names << match.captured(1);
        }
    }
    return names;
}

} // namespace

// Each row's code point draws a real glyph of the font, and names are sorted
// and unique, as the look-up needs.
TEST(SymbolTable, EveryRowIsAGlyphOfTheBundledFont)
{
    const QRawFont font = bundledFont();
    ASSERT_TRUE(font.isValid());
    EXPECT_FALSE(symbolFontFamily().isEmpty());
    QString previous;
    for (const SymbolGlyph &row : symbolGlyphs()) {
        const QString symbol = QString::fromLatin1(row.symbol);
        SCOPED_TRACE(symbol.toStdString());
        EXPECT_LT(previous, symbol);
        previous = symbol;
        EXPECT_TRUE(font.supportsCharacter(QChar(row.codePoint))) << row.material;
        const QList<quint32> glyphs = font.glyphIndexesForString(QString(QChar(row.codePoint)));
        ASSERT_EQ(glyphs.size(), 1);
        EXPECT_NE(glyphs[0], 0u);
        EXPECT_FALSE(font.pathForGlyph(glyphs[0]).isEmpty());
        EXPECT_EQ(symbolCodePoint(symbol), row.codePoint);
    }
    EXPECT_TRUE(font.supportsCharacter(QChar(kPlaceholderCodePoint)));
    EXPECT_EQ(symbolCodePoint(u"heart.fill"), char16_t(0xe87d));
    EXPECT_EQ(symbolCodePoint(u"heart"), char16_t(0xe87e)); // the outline
    EXPECT_FALSE(symbolCodePoint(u"heart.fil"));
    EXPECT_FALSE(symbolCodePoint(u""));
}

TEST(SymbolTable, EveryNameTheSourcesUseIsInTheTable)
{
    const QStringList names = namesInSources();
    EXPECT_FALSE(names.isEmpty()); // the scan finds the gallery's and Main's icons
    for (const QString &name : names)
        EXPECT_TRUE(symbolCodePoint(name).has_value()) << name.toStdString();
}
