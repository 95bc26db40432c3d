#pragma once
// The search across all categories, as the search panel reports it: how many
// titles of each category contain a text, and which categories could not be
// read. The panel and the command-line companion both search through here,
// and both print the report the wording module makes of it.
#include "Catalogue.h"
#include "CategoryTable.h"
#include "Status.h"

#include <array>
#include <vector>

struct SearchReport {
    // Matching titles per category (panel index); -1 where the file could not be read.
    std::array<int, kCategoryCount> matches{};
    // The categories that could not be read, in tab order, and why the first could not.
    std::vector<int> unread;
    Status firstFailure;
};

// Counts the titles of every category that contain `needle` (case-insensitive),
// each category file opened by itself in the search slot; slot 1 is not touched.
// A category that cannot be read is left out of the counts and named in `unread`.
SearchReport searchAllCategories(Catalogue& store, const QString& needle);
