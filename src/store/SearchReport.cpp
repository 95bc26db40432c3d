#include "SearchReport.h"

SearchReport searchAllCategories(Catalogue& store, const QString& needle)
{
    SearchReport r;
    for (const Category& c : CategoryTable()) {
        int matches = 0;
        const Status s = store.countMatches(c.panelIndex, needle, &matches);
        if (!s.isOk()) {
            if (r.unread.isEmpty())
                r.firstFailure = s;
            r.unread << c.name();
            r.matches[c.panelIndex] = -1;
            continue;
        }
        r.matches[c.panelIndex] = matches;
        if (matches != 0)
            r.text += QLatin1Char(' ') + QString::number(matches) +
                      QStringLiteral(" elemento/i trovato/i nella sezione\r\n") + c.searchSection() +
                      QStringLiteral("\r\n");
    }
    if (r.text.isEmpty())
        r.text = QStringLiteral("Nessun elemento trovato!");
    return r;
}

QString SearchReport::unreadMessage() const
{
    if (unread.isEmpty())
        return {};
    return unread.size() == 1
               ? QStringLiteral("La ricerca non ha potuto leggere la sezione %1: i suoi elementi non sono contati.")
                     .arg(unread.first())
               : QStringLiteral("La ricerca non ha potuto leggere le sezioni %1: i loro elementi non sono contati.")
                     .arg(unread.join(QStringLiteral(", ")));
}
