#include "EntryInput.h"

#include "Codepage.h"

#include <optional>

namespace {

// The characters of `text` the code page has no byte for, each once, shown
// with their code points so that invisible ones can be found too.
QString unencodableList(const QString& text)
{
    QStringList seen;
    for (const char32_t cp : text.toUcs4()) {
        const QString ch = QString::fromUcs4(&cp, 1);
        if (Codepage::canEncode(ch))
            continue;
        const QString code = QString::number(static_cast<uint>(cp), 16).toUpper().rightJustified(4, QLatin1Char('0'));
        const QString shown = QStringLiteral("\"%1\" (U+%2)").arg(ch, code);
        if (!seen.contains(shown))
            seen << shown;
    }
    return seen.join(QStringLiteral(", "));
}

QString capitalized(const QString& s)
{
    return s.isEmpty() ? s : s.left(1).toUpper() + s.mid(1);
}

// The text's bytes, or a problem for box `label`.
QByteArray encodedText(const QString& text, const QString& label, const EntryLabels& labels, QStringList* problems)
{
    QString bad;
    const QByteArray bytes = Codepage::encode(text, &bad);
    if (!bad.isEmpty())
        *problems << QStringLiteral("%1 \"%2\" contiene caratteri che non si possono salvare: %3.")
                         .arg(capitalized(QStringLiteral("la ") + labels.noun), label, unencodableList(text));
    return bytes;
}

// The bytes cut or blank-filled to width; a note in *overlong when more than
// blanks is cut off.
QByteArray fitted(const QByteArray& bytes, int width, const QString& label, const EntryLabels& labels,
                  QStringList* overlong)
{
    if (bytes.size() > width) {
        const qsizetype end = trimmedLength(bytes.constData(), bytes.size());
        if (end > width)
            *overlong << QStringLiteral("Il testo della %1 \"%2\" è troppo lungo: %3 caratteri, al massimo %4.")
                             .arg(labels.noun, label)
                             .arg(end)
                             .arg(width);
    }
    return fitField(bytes, width);
}

qint16 numberValue(const QString& text, const QString& label, const EntryLabels& labels, QStringList* problems)
{
    const std::optional<qint16> v = toInt16(NumericValue(text));
    if (!v) {
        *problems << QStringLiteral("Il valore \"%1\" della %2 \"%3\" non si può salvare: "
                                    "deve essere compreso fra -32768 e 32767.")
                         .arg(text.trimmed(), labels.noun, label);
        return 0;
    }
    return *v;
}

Composition compose(Layout layout, const EntryTexts& typed, const QByteArray& tag, const EntryLabels& labels,
                    const Record* stored, KeptFields kept)
{
    const LayoutInfo& li = layoutInfo(layout);
    Composition c;
    Record& r = c.record;
    if (!stored)
        kept = {};

    const QByteArray title =
        kept.title ? stored->title.left(kTitleWidth)
                   : fitted(encodedText(typed.title, labels.title, labels, &c.problems), kTitleWidth, labels.title,
                            labels, &c.overlong);
    r.title = title + fitField(tag, kTagWidth);

    r.number = numberValue(typed.number, labels.number, labels, &c.problems);
    if (li.hasVote())
        r.vote = numberValue(typed.vote, labels.vote, labels, &c.problems);
    if (li.hasPublisher())
        r.publisher = kept.publisher ? stored->publisher
                                     : fitted(encodedText(typed.publisher, labels.publisher, labels, &c.problems),
                                              kPublisherWidth, labels.publisher, labels, &c.overlong);
    const QString note = typed.noteAsStored ? typed.note : noteForStorage(typed.note);
    r.note = kept.note ? stored->note
                       : fitted(encodedText(note, labels.note, labels, &c.problems), kNoteWidth, labels.note, labels,
                                &c.overlong);
    if (li.hasFlag())
        r.flag = kept.flag ? stored->flag : static_cast<qint16>(typed.flag ? -1 : 0);
    return c;
}

}  // namespace

Composition composeEntry(Layout layout, const EntryTexts& typed, const QByteArray& tag,
                         const QString& numberLabel, const Record* stored, KeptFields kept)
{
    EntryLabels labels;
    labels.number = numberLabel;
    return compose(layout, typed, tag, labels, stored, kept);
}

Composition composeEntry(Layout layout, const EntryTexts& typed, const QByteArray& tag, const EntryLabels& labels)
{
    return compose(layout, typed, tag, labels, nullptr, {});
}

QString problemsMessage(const QStringList& problems)
{
    return problems.join(QLatin1Char('\n')) + QStringLiteral("\n\nNulla è stato salvato: correggere e riprovare.");
}
