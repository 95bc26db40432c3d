/*
 * Builds a record from typed text, field by field, and gathers what went wrong instead of stopping
 * at the first fault. Each text is encoded first and fitted second, because field widths count
 * bytes. Characters without a byte and numbers out of range go to one list, cut texts to another,
 * so a caller can refuse the first and accept the second. A record is returned even then, so the
 * lists must be looked at before it is used.
 */
#include "EntryInput.h"

#include "Codepage.h"

#include <QStringList>

#include <algorithm>

namespace {

// The text's bytes; a problem for `field` when the code page lacks some of
// its characters.
QByteArray encodedText(const QString& text, Field field, std::vector<EntryProblem>* problems)
{
    QString bad;
    const QByteArray bytes = Codepage::encode(text, &bad);
    if (bad.isEmpty())
        return bytes;
    EntryProblem p;
    p.field = field;
    p.kind = EntryProblem::Kind::Unencodable;
    // Goes through whole code points rather than the collected units, in which a character above
    // U+FFFF would appear as two halves.
    for (const char32_t cp : text.toUcs4())
        if (!Codepage::canEncode(QString::fromUcs4(&cp, 1)) &&
            std::find(p.characters.begin(), p.characters.end(), cp) == p.characters.end())
            p.characters.push_back(cp);
    problems->push_back(std::move(p));
    return bytes;
}

// The bytes cut or blank-filled to width; a problem in *overlong when more
// than blanks is cut off.
QByteArray fitted(const QByteArray& bytes, int width, Field field, std::vector<EntryProblem>* overlong)
{
    // With a width of 100, 105 bytes ending in 6 blanks have their last other byte at 99 and are
    // cut without a report; ending in 2 blanks, they are reported with length 103.
    if (bytes.size() > width) {
        const qsizetype end = trimmedLength(bytes.constData(), bytes.size());
        if (end > width) {
            EntryProblem p;
            p.field = field;
            p.kind = EntryProblem::Kind::TooLong;
            p.length = end;
            p.width = width;
            overlong->push_back(std::move(p));
        }
    }
    return fitField(bytes, width);
}

qint16 numberValue(const QString& text, Field field, std::vector<EntryProblem>* problems)
{
    const std::optional<qint16> v = toInt16(NumericValue(text));
    if (v)
        return *v;
    EntryProblem p;
    p.field = field;
    p.kind = EntryProblem::Kind::OutOfRange;
    p.text = text.trimmed();
    problems->push_back(std::move(p));
    // Only fills the field: "40000" gives 0 here, and the problem just added is what marks the
    // record as not storable.
    return 0;
}

}  // namespace

Composition composeEntry(Layout layout, const EntryTexts& typed, const QByteArray& tag, const Record* stored,
                         KeptFields kept)
{
    const LayoutInfo& li = layoutInfo(layout);
    Composition c;
    Record& r = c.record;
    // Without a stored record there is nothing to keep, and the branches below would dereference
    // null.
    if (!stored)
        kept = {};
    // A kept field bypasses this, so its box text is never checked and can raise no problem.
    auto text = [&](const QString& typedText, int width, Field field) {
        return fitted(encodedText(typedText, field, &c.problems), width, field, &c.overlong);
    };

    // Only the title part of the stored field is kept; the tag behind it is replaced by the one
    // passed in.
    const QByteArray title = kept.title ? stored->title.left(kTitleWidth)
                                        : text(typed.title, kTitleWidth, Field::Title);
    r.title = title + fitField(tag, kTagWidth);

    r.number = numberValue(typed.number, Field::Number, &c.problems);
    // A field the layout lacks is left as the new record has it, and its typed text is not
    // examined.
    if (li.hasVote())
        r.vote = numberValue(typed.vote, Field::Vote, &c.problems);
    if (li.hasPublisher())
        r.publisher = kept.publisher ? stored->publisher : text(typed.publisher, kPublisherWidth, Field::Publisher);
    // Line breaks are converted before fitting, so that the width is measured on the bytes to be
    // stored.
    const QString note = typed.noteAsStored ? typed.note : noteForStorage(typed.note);
    r.note = kept.note ? stored->note : text(note, kNoteWidth, Field::Note);
    // A kept flag wins over a given stored value, which in turn wins over the check box.
    if (li.hasFlag())
        r.flag = kept.flag ? stored->flag : typed.flagAsStored ? *typed.flagAsStored : flagStored(typed.flag);
    return c;
}

QString shownCharacters(const std::vector<char32_t>& characters)
{
    QStringList shown;
    for (const char32_t cp : characters) {
        // Pads to at least four digits; a longer code such as 1F600 stays whole.
        const QString code = QString::number(static_cast<uint>(cp), 16).toUpper().rightJustified(4, QLatin1Char('0'));
        shown << QStringLiteral("\"%1\" (U+%2)").arg(QString::fromUcs4(&cp, 1), code);
    }
    return shown.join(QStringLiteral(", "));
}
