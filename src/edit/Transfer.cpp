/*
 * Carries an entry between layouts: fields a layout lacks fall back to a default Record's values,
 * and the title loses its old tag before it gains one for its new position.
 */
#include "Transfer.h"

Record onlyFieldsOf(Layout layout, const Record& record)
{
    const LayoutInfo& li = layoutInfo(layout);
    Record out = record;
    const Record blank;
    if (!li.hasVote())
        out.vote = blank.vote;
    if (!li.hasPublisher())
        out.publisher = blank.publisher;
    if (!li.hasFlag())
        out.flag = blank.flag;
    return out;
}

Record transferOf(Layout layout, const Record& entry)
{
    Record t = onlyFieldsOf(layout, entry);
    // The inner fit drops the tag; the outer one pads with blanks.
    t.title = fitField(fitField(entry.title, kTitleWidth), kTitleFieldWidth);
    return t;
}

Record appendedFrom(Layout layout, const Record& transfer, long long position)
{
    Record r = onlyFieldsOf(layout, transfer);
    r.title = TitleField(transfer.title, position);
    return r;
}

bool isBlankTransfer(const Record& transfer)
{
    return DisplayTitleBytes(transfer.title).isEmpty();
}
