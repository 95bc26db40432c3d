#pragma once
// The search across all categories, as the search panel reports it: how many
// titles of each category contain a text, and the report built from those
// counts. The panel and the command-line companion both print it from here.
#include "Catalogue.h"
#include "CategoryTable.h"
#include "Status.h"

#include <QString>
#include <QStringList>
#include <array>

struct SearchReport {
    // Matching titles per category (panel index); -1 where the file could not be read.
    std::array<int, kCategoryCount> matches{};
    // The report: for every category with matches, the count and the section's
    // name on two lines, each ending in CR LF; "Nessun elemento trovato!" when
    // none matched.
    QString text;
    // The categories that could not be read, in tab order, and why the first could not.
    QStringList unread;
    Status firstFailure;

    // The sentence that names the unread categories; empty when there are none.
    QString unreadMessage() const;
};

// Counts the titles of every category that contain `needle` (case-insensitive),
// each category file opened by itself in the search slot; slot 1 is not touched.
// A category that cannot be read is left out of the report and named in `unread`.
SearchReport searchAllCategories(Catalogue& store, const QString& needle);
