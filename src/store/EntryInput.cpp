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

// The text's bytes, or a problem for box `label`.
QByteArray encodedText(const QString& text, const QString& label, QStringList* problems)
{
    QString bad;
    const QByteArray bytes = Codepage::encode(text, &bad);
    if (!bad.isEmpty())
        *problems << QStringLiteral("La casella \"%1\" contiene caratteri che non si possono salvare: %2.")
                         .arg(label, unencodableList(text));
    return bytes;
}

qint16 numberValue(const QString& text, const QString& label, QStringList* problems)
{
    const std::optional<qint16> v = toInt16(NumericValue(text));
    if (!v) {
        *problems << QStringLiteral("Il valore \"%1\" della casella \"%2\" non si può salvare: "
                                    "deve essere compreso fra -32768 e 32767.")
                         .arg(text.trimmed(), label);
        return 0;
    }
    return *v;
}

}  // namespace

Composition composeEntry(Layout layout, const EntryTexts& typed, const QByteArray& tag,
                         const QString& numberLabel, const Record* stored, KeptFields kept)
{
    const LayoutInfo& li = layoutInfo(layout);
    Composition c;
    Record& r = c.record;
    if (!stored)
        kept = {};

    const QByteArray title = kept.title ? stored->title : encodedText(typed.title, QStringLiteral("Titolo"), &c.problems);
    r.title = fitField(title, kTitleWidth) + fitField(tag, kTagWidth);

    r.number = numberValue(typed.number, numberLabel, &c.problems);
    if (li.hasVote())
        r.vote = numberValue(typed.vote, QStringLiteral("Voto"), &c.problems);
    if (li.hasPublisher())
        r.publisher = kept.publisher
                          ? stored->publisher
                          : fitField(encodedText(typed.publisher, QStringLiteral("Distributore / Casa produttrice"),
                                                 &c.problems),
                                     kPublisherWidth);
    r.note = kept.note ? stored->note
                       : fitField(encodedText(noteForStorage(typed.note), QStringLiteral("Note"), &c.problems),
                                  kNoteWidth);
    if (li.hasFlag())
        r.flag = kept.flag ? stored->flag : static_cast<qint16>(typed.flag ? -1 : 0);
    return c;
}

QString problemsMessage(const QStringList& problems)
{
    return problems.join(QLatin1Char('\n')) + QStringLiteral("\n\nNulla è stato salvato: correggere e riprovare.");
}
