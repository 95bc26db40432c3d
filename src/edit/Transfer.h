#pragma once
// How an entry travels between layouts: into the TransferRecord from the
// source category, and out of it into the destination's record buffer.
//
// A field reaches the destination only when both layouts have it; otherwise
// the destination gets 0 or blanks. Texts travel as stored bytes, never
// decoded, so a copy is byte-exact in every field both layouts share.
#include "store/CategoryTable.h"
#include "store/Record.h"

// `record` with every field `layout` lacks reset to 0 or blanks.
Record onlyFieldsOf(Layout layout, const Record& record);

// The TransferRecord for an entry read from a category of `layout`: its
// fields, the ones the layout lacks cleared, and its title without the tag
// (141 characters, then 9 blanks).
Record transferOf(Layout layout, const Record& entry);

// The record the chooser appends to a category of `layout` that holds
// `position` records: the transfer's fields the layout has, titled with the
// transfer's 141 characters and the tag of `position`.
Record appendedFrom(Layout layout, const Record& transfer, long long position);

// True when a TransferRecord carries no entry (its title is all blanks).
bool isBlankTransfer(const Record& transfer);
