/*
 * Counts one category after another, going on past those that fail.
 */
#include "SearchReport.h"

SearchReport searchAllCategories(Catalogue& store, const QString& needle)
{
    SearchReport r;
    for (const Category& c : CategoryTable()) {
        int matches = 0;
        const Status s = store.countMatches(c.panelIndex, needle, &matches);
        if (!s.isOk()) {
            // Tested before the push below, so only the first failure is kept.
            if (r.unread.empty())
                r.firstFailure = s;
            r.unread.push_back(c.panelIndex);
            matches = -1;
        }
        r.matches[c.panelIndex] = matches;
    }
    return r;
}
