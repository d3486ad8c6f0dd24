/*
 * Pairs, for each structured answer, the schema that describes the reply with the function that
 * reads it back. Both sides spell the JSON keys as separate literals, so a key renamed in one has
 * to be renamed in the other, or the reader looks for a name the schema never offered. The read
 * functions fill a fresh struct from the reader and have no failure result of their own.
 */
#include "velmo/ai/ai_answers.h"

namespace velmo {

OrderedJson CurationJSON::schema()
{
    return JsonSchema::object({
        {QStringLiteral("title"), JsonSchema::string()},
        {QStringLiteral("vibe"), JsonSchema::string()},
        {QStringLiteral("candidateTrackNumbers"), JsonSchema::array(JsonSchema::integer())},
    });
}

CurationJSON CurationJSON::read(StrictJsonReader &reader)
{
    CurationJSON answer;
    answer.title = reader.optionalString(QStringLiteral("title"));
    answer.vibe = reader.optionalString(QStringLiteral("vibe"));
    // The schema's array of integers arrives here as 64-bit numbers; nothing at this point checks
    // that they name existing rows, so range checks are left to the user of the answer.
    answer.candidateTrackNumbers = reader.optionalIntegers(QStringLiteral("candidateTrackNumbers"));
    return answer;
}

OrderedJson LibrarianJSON::schema()
{
    return JsonSchema::object({
        {QStringLiteral("answer"), JsonSchema::string()},
        {QStringLiteral("playTrackNumbers"), JsonSchema::array(JsonSchema::integer())},
        {QStringLiteral("followUps"), JsonSchema::array(JsonSchema::string())},
        {QStringLiteral("resultTitle"), JsonSchema::string()},
    });
}

LibrarianJSON LibrarianJSON::read(StrictJsonReader &reader)
{
    LibrarianJSON answer;
    answer.answer = reader.optionalString(QStringLiteral("answer"));
    answer.playTrackNumbers = reader.optionalIntegers(QStringLiteral("playTrackNumbers"));
    answer.followUps = reader.optionalStrings(QStringLiteral("followUps"));
    answer.resultTitle = reader.optionalString(QStringLiteral("resultTitle"));
    return answer;
}

OrderedJson CreditsJSON::Credit::schema()
{
    // This describes one element of the `tracks` array, not a whole reply; `CreditsJSON::schema`
    // embeds it.
    return JsonSchema::object({
        {QStringLiteral("title"), JsonSchema::string()},
        {QStringLiteral("genre"), JsonSchema::string()},
        {QStringLiteral("songwriters"), JsonSchema::array(JsonSchema::string())},
        {QStringLiteral("producers"), JsonSchema::array(JsonSchema::string())},
    });
}

CreditsJSON::Credit CreditsJSON::Credit::read(StrictJsonReader &reader)
{
    Credit credit;
    credit.title = reader.optionalString(QStringLiteral("title"));
    credit.genre = reader.optionalString(QStringLiteral("genre"));
    credit.songwriters = reader.optionalStrings(QStringLiteral("songwriters"));
    credit.producers = reader.optionalStrings(QStringLiteral("producers"));
    return credit;
}

OrderedJson CreditsJSON::schema()
{
    // Reusing the nested schema means that a field added to `Credit::schema` appears in the
    // album's schema without a change here.
    return JsonSchema::object({
        {QStringLiteral("releaseDate"), JsonSchema::string()},
        {QStringLiteral("tracks"), JsonSchema::array(Credit::schema())},
    });
}

CreditsJSON CreditsJSON::read(StrictJsonReader &reader)
{
    CreditsJSON answer;
    answer.releaseDate = reader.optionalString(QStringLiteral("releaseDate"));
    // Each array element is opened as an object of its own and handed to `Credit::read`, mirroring
    // how the schema nests `Credit::schema`.
    answer.tracks = reader.optionalArray<Credit>(QStringLiteral("tracks"),
        [](const QJsonValue &value) { return StrictJsonReader::object<Credit>(value, &Credit::read); });
    return answer;
}

} // namespace velmo
